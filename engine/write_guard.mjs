// Write protection of a read-only hard disk as DOS sees it. The disk behind v86's IDE
// controller cannot refuse a write, and the BIOS reports any controller error as "bad
// track", so a small INT 13h handler of ours (write_guard.asm, one of the resident
// handlers) answers writes to a read-only drive with AH = 03h.
export const GUARD_PORT = 0x2E4;
export const DISK_VECTOR = 0x13;
const HARD_DISK_DRIVE = 0x80;

export class WriteGuard {
    // hardDiskReadOnly: () => bool.
    constructor(cpu, hardDiskReadOnly) {
        this.hardDiskReadOnly = hardDiskReadOnly;
        this.drive = 0;
        cpu.io.register_write(GUARD_PORT, this, (value) => { this.drive = value & 0xFF; });
        cpu.io.register_read(GUARD_PORT, this, () => (this.drive === HARD_DISK_DRIVE && this.hardDiskReadOnly() ? 1 : 0));
    }
}
