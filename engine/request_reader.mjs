// The requests on standard input, read as the bytes arrive so that the engine can save
// its disks on time while it waits for the next request. Yields { op, payload } per
// request, { op, refused: length } for a payload over the limit (its bytes skipped), and
// { end: true } once the input has ended.
import { MAX_PAYLOAD_BYTES } from './protocol.mjs';

const HEAD_BYTES = 8;

export class RequestReader {
    constructor(input = process.stdin) {
        this.chunks = [];
        this.length = 0;
        this.skipping = 0;          // bytes of a refused payload still to drop
        this.ended = false;
        this.queue = [];
        this.wake = null;
        input.on('data', (chunk) => { this.append(chunk); this.notify(); });
        input.on('end', () => { this.ended = true; this.notify(); });
        input.on('error', () => { this.ended = true; this.notify(); });
    }

    notify() { if (this.wake) this.wake(); }

    append(chunk) {
        if (this.skipping > 0) {
            const dropped = Math.min(this.skipping, chunk.length);
            this.skipping -= dropped;
            chunk = chunk.subarray(dropped);
        }
        if (chunk.length === 0) return;
        this.chunks.push(chunk);
        this.length += chunk.length;
        this.parse();
    }

    take(count) {
        const all = this.chunks.length === 1 ? this.chunks[0] : Buffer.concat(this.chunks, this.length);
        const out = Buffer.from(all.subarray(0, count));
        const rest = all.subarray(count);
        this.chunks = rest.length ? [rest] : [];
        this.length = rest.length;
        return out;
    }

    parse() {
        while (this.length >= HEAD_BYTES) {
            const head = (this.chunks[0].length >= HEAD_BYTES ? this.chunks[0] : Buffer.concat(this.chunks, this.length));
            const op = head.readUInt32LE(0);
            const length = head.readUInt32LE(4);
            if (length > MAX_PAYLOAD_BYTES) {
                this.take(HEAD_BYTES);
                const dropped = Math.min(length, this.length);
                this.take(dropped);
                this.skipping = length - dropped;
                this.queue.push({ op, refused: length });
                continue;
            }
            if (this.length < HEAD_BYTES + length) return;
            this.take(HEAD_BYTES);
            this.queue.push({ op, payload: length ? this.take(length) : Buffer.alloc(0) });
        }
    }

    // The next request, { end: true } after the last, or undefined when none arrived
    // within `timeoutMs`.
    async next(timeoutMs) {
        if (this.queue.length === 0 && !this.ended && timeoutMs > 0) {
            await new Promise((resolve) => {
                const timer = timeoutMs === Infinity ? null : setTimeout(resolve, timeoutMs);
                this.wake = () => { if (timer) clearTimeout(timer); resolve(); };
            });
            this.wake = null;
        }
        if (this.queue.length > 0) return this.queue.shift();
        return this.ended ? { end: true } : undefined;
    }
}
