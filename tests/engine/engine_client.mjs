// Speaks the engine's binary protocol for the conformance tests: starts the engine
// with pipes, sends requests, reads whole responses and checks the invariants every
// response must keep.
import { spawn } from 'node:child_process';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import path from 'node:path';

export const Op = Object.freeze({ Reset: 1, Mount: 2, Unmount: 3, Flush: 4, Key: 5, Mouse: 6, RunSlice: 7, Quit: 8, WebReply: 9 });
const LIMITS = { pixelBytes: 1228800, audioBytes: 9600, textBytes: 16384, webRequestBytes: 1023 };
const READ_TIMEOUT_MS = 30000;

export function u32(...values) {
    const b = Buffer.alloc(4 * values.length);
    values.forEach((v, i) => b.writeUInt32LE(v >>> 0, i * 4));
    return b;
}

export function mountPayload(drive, writable, imagePath) {
    return Buffer.concat([u32(drive, writable ? 1 : 0), Buffer.from(imagePath, 'utf8')]);
}

export class EngineClient {
    constructor(engineDir, model = 80386, env = {}) {
        this.child = spawn(process.execPath, ['--no-warnings', path.join(engineDir, 'engine.mjs'), String(model), engineDir], {
            cwd: engineDir,
            stdio: ['pipe', 'pipe', 'pipe'],
            env: { ...process.env, OXBRIN_ENGINE_START_TIME: '946684800000', ...env },
        });
        this.stderr = '';
        this.child.stderr.on('data', (d) => { this.stderr += d; });
        this.pending = Buffer.alloc(0);
        this.waiter = null;
        this.ended = false;
        this.exit = new Promise((resolve) => this.child.on('exit', (code) => { this.ended = true; this.wake(); resolve(code); }));
        this.child.stdout.on('data', (d) => { this.pending = Buffer.concat([this.pending, d]); this.wake(); });
        this.hash = crypto.createHash('sha256');
        this.last = { width: 0, height: 0, text: null, pixels: null };
    }

    wake() { if (this.waiter) { const w = this.waiter; this.waiter = null; w(); } }

    async read(count) {
        const deadline = Date.now() + READ_TIMEOUT_MS;
        while (this.pending.length < count) {
            assert.ok(!this.ended, `engine ended before ${count} bytes arrived; stderr:\n${this.stderr}`);
            const left = deadline - Date.now();
            assert.ok(left > 0, 'engine did not answer within 30 s');
            await new Promise((resolve) => { this.waiter = resolve; setTimeout(resolve, Math.min(left, 1000)); });
        }
        const out = this.pending.subarray(0, count);
        this.pending = this.pending.subarray(count);
        this.hash.update(out);
        return out;
    }

    // One whole response, checked against the protocol's limits and invariants.
    async response() {
        const h = await this.read(68);
        const w = (i) => h.readUInt32LE(i * 4);
        assert.equal(h.toString('latin1', 0, 4), 'OXEN');
        const r = {
            ok: w(1), width: w(2), height: w(3), mouseDriverPresent: w(4), diskReads: w(5), diskWrites: w(6),
            hardDiskOperations: w(7), driveOperations: [w(8), w(9), w(10)], dirtyDrives: w(11),
            pixelBytes: w(12), audioBytes: w(13), textBytes: w(14), webStatus: w(15), webRequestBytes: w(16),
        };
        for (const [field, limit] of Object.entries(LIMITS)) assert.ok(r[field] <= limit, `${field} ${r[field]} over ${limit}`);
        if (r.pixelBytes) assert.equal(r.pixelBytes, r.width * r.height * 4, 'pixel block is not width x height x 4');
        if (r.width !== this.last.width || r.height !== this.last.height) {
            assert.ok(r.pixelBytes > 0, `size changed to ${r.width} x ${r.height} without pixels`);
        }
        assert.equal(r.audioBytes % 2, 0);
        r.pixels = r.pixelBytes ? Buffer.from(await this.read(r.pixelBytes)) : null;
        r.audio = r.audioBytes ? new Int16Array(new Uint8Array(await this.read(r.audioBytes)).buffer) : new Int16Array(0);
        r.text = r.textBytes ? (await this.read(r.textBytes)).toString('latin1') : null;
        r.webRequest = r.webRequestBytes ? (await this.read(r.webRequestBytes)).toString('latin1') : '';
        this.last.width = r.width;
        this.last.height = r.height;
        if (r.text !== null) this.last.text = r.text;
        if (r.pixels) this.last.pixels = r.pixels;
        return r;
    }

    send(op, payload = Buffer.alloc(0)) {
        const head = Buffer.alloc(8);
        head.writeUInt32LE(op, 0);
        head.writeUInt32LE(payload.length, 4);
        this.child.stdin.write(Buffer.concat([head, payload]));
    }

    async request(op, payload) {
        this.send(op, payload);
        return this.response();
    }

    runSlice(samples = 800) { return this.request(Op.RunSlice, u32(samples)); }

    // Runs slices until the text screen satisfies `test`, at most `maxSlices`.
    async runUntilText(test, maxSlices = 1800) {
        for (let i = 0; i < maxSlices; i++) {
            await this.runSlice();
            if (this.last.text !== null && test(this.last.text)) return;
        }
        assert.fail(`text never matched; screen:\n${this.last.text}\nstderr:\n${this.stderr}`);
    }

    async key(code) {
        const r = await this.request(Op.Key, Buffer.from([code]));
        assert.equal(r.ok, 1);
    }

    // Types ASCII text as set-1 make and break codes, one slice after each.
    async type(text) {
        for (const ch of text) {
            const { code, shift } = scanCodeFor(ch);
            if (shift) await this.key(0x2A);
            await this.key(code);
            await this.runSlice();
            await this.key(code | 0x80);
            if (shift) await this.key(0xAA);
            await this.runSlice();
        }
    }

    async quit() {
        const r = await this.request(Op.Quit);
        return r;
    }

    kill() { if (!this.ended) this.child.kill('SIGKILL'); }
}

const KEY_ROWS = [
    [0x02, '1234567890-='], [0x10, 'qwertyuiop[]'], [0x1E, "asdfghjkl;'`"], [0x2B, '\\zxcvbnm,./'],
];
const SHIFTED = { '>': '.', '<': ',', ':': ';', '"': "'", '?': '/', '!': '1', '_': '-' };

export function scanCodeFor(ch) {
    if (ch === '\r' || ch === '\n') return { code: 0x1C, shift: false };
    if (ch === ' ') return { code: 0x39, shift: false };
    let shift = false;
    let base = ch;
    if (SHIFTED[ch]) { base = SHIFTED[ch]; shift = true; }
    else if (ch >= 'A' && ch <= 'Z') { base = ch.toLowerCase(); shift = true; }
    for (const [first, keys] of KEY_ROWS) {
        const i = keys.indexOf(base);
        if (i >= 0) return { code: first + i, shift };
    }
    throw new Error(`no key for ${JSON.stringify(ch)}`);
}

// The last line with text starts with the prompt (a typed command line does not count).
export function promptShown(prompt) {
    return (text) => {
        const lines = text.split('\n').map((l) => l.trimEnd()).filter((l) => l.length > 0);
        return lines.length > 0 && lines[lines.length - 1] === prompt;
    };
}

export function countPrompts(text, prompt) {
    return text.split('\n').filter((l) => l.startsWith(prompt)).length;
}
