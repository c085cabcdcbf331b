// Write protection of a read-only hard disk as DOS sees it. The disk behind v86's IDE
// controller cannot refuse a write, and the BIOS reports any controller error as "bad
// track", so a small INT 13h handler of ours (write_guard.asm, assembled by the build)
// answers writes to a read-only drive with AH = 03h. It is put in place at the first
// disk read after the BIOS set up its own handler (the boot), on top of conventional
// memory, which shrinks by 1 KB.
import fs from 'node:fs';
import path from 'node:path';

export const GUARD_PORT = 0x2E4;
const HARD_DISK_DRIVE = 0x80;
const INT13_VECTOR = 0x13 * 4;
const BIOS_SEGMENT = 0xF000;
const MEMORY_SIZE_KB = 0x413;       // BIOS data area: conventional memory in KB
const PREVIOUS_OFFSET = 6;          // the chained vector inside the handler

export function loadWriteGuard(engineDir) {
    return new Uint8Array(fs.readFileSync(path.join(engineDir, 'write-guard.bin')));
}

export class WriteGuard {
    // code: the handler; hardDiskReadOnly: () => bool.
    constructor(cpu, code, hardDiskReadOnly) {
        this.cpu = cpu;
        this.code = code;
        this.hardDiskReadOnly = hardDiskReadOnly;
        this.drive = 0;
        cpu.io.register_write(GUARD_PORT, this, (value) => { this.drive = value & 0xFF; });
        cpu.io.register_read(GUARD_PORT, this, () => (this.drive === HARD_DISK_DRIVE && this.hardDiskReadOnly() ? 1 : 0));
    }

    // Called on every disk read: installs the handler when INT 13h is the BIOS's own
    // (after power-on or a reboot), not again while it is in place.
    check() {
        const mem = this.cpu.mem8;
        const word = (at) => mem[at] | (mem[at + 1] << 8);
        if (word(INT13_VECTOR + 2) !== BIOS_SEGMENT) return;
        const kb = word(MEMORY_SIZE_KB);
        if (kb < 64 || kb > 640) return;
        const base = (kb - 1) * 1024;
        const handler = new Uint8Array(this.code);
        handler.set(mem.subarray(INT13_VECTOR, INT13_VECTOR + 4), PREVIOUS_OFFSET);
        this.cpu.write_blob(handler, base);
        this.cpu.write_blob(new Uint8Array([(kb - 1) & 0xFF, (kb - 1) >> 8]), MEMORY_SIZE_KB);
        const segment = base >> 4;
        this.cpu.write_blob(new Uint8Array([0, 0, segment & 0xFF, segment >> 8]), INT13_VECTOR);
    }
}
