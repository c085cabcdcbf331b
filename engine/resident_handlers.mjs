// Our small BIOS extensions (write_guard.asm, idle_gate.asm, assembled by the build)
// share one kilobyte on top of conventional memory, which shrinks by 1 KB. They are put
// in place at the first disk read after the BIOS set up its own handlers (the boot), and
// again after a reboot. Each takes over one interrupt vector and keeps the one it
// replaced in its `previous` field; each runs with its own segment and offset 0.
import fs from 'node:fs';
import path from 'node:path';

const BIOS_SEGMENT = 0xF000;
const MEMORY_SIZE_KB = 0x413;       // BIOS data area: conventional memory in KB
const PREVIOUS_OFFSET = 6;          // the chained vector inside each handler
const SLOT_BYTES = 256;
const BLOCK_BYTES = 1024;

export function loadHandlerCode(engineDir, name) {
    return new Uint8Array(fs.readFileSync(path.join(engineDir, name)));
}

export class ResidentHandlers {
    // handlers: [{ vector, code }]; the first one's vector still pointing into the BIOS
    // means the block is not in place.
    constructor(cpu, handlers) {
        if (handlers.length * SLOT_BYTES > BLOCK_BYTES || handlers.some((h) => h.code.length > SLOT_BYTES)) {
            throw new Error('resident handlers do not fit their block');
        }
        this.cpu = cpu;
        this.handlers = handlers;
    }

    install() {
        const mem = this.cpu.mem8;
        const word = (at) => mem[at] | (mem[at + 1] << 8);
        if (word(this.handlers[0].vector * 4 + 2) !== BIOS_SEGMENT) return;
        const kb = word(MEMORY_SIZE_KB);
        if (kb < 64 || kb > 640) return;
        const base = (kb - 1) * 1024;
        this.cpu.write_blob(new Uint8Array([(kb - 1) & 0xFF, (kb - 1) >> 8]), MEMORY_SIZE_KB);
        this.handlers.forEach(({ vector, code }, i) => {
            const at = base + i * SLOT_BYTES;
            const handler = new Uint8Array(code);
            handler.set(mem.subarray(vector * 4, vector * 4 + 4), PREVIOUS_OFFSET);
            this.cpu.write_blob(handler, at);
            const segment = at >> 4;
            this.cpu.write_blob(new Uint8Array([0, 0, segment & 0xFF, segment >> 8]), vector * 4);
        });
    }
}
