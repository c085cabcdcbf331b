// Tells the INT 16h gate (idle_gate.asm, one of the resident handlers) when the guest
// only waits for a key: in real mode it has asked "key available?" again and again with
// the same registers from the same place, each time the same number of instructions
// (a few hundred) after the last, with nothing else happening in between (no port or
// video-memory access, no disk, no key, no change to the memory of the caller's code,
// data and stack segments), and no key is waiting. The gate then waits in HLT for the
// next interrupt. The timer tick that ends the wait does port I/O, so the count starts
// over after every interrupt, and a program that does any work between its polls, such
// as counting down in memory, is never held. (DOS asks the same question between the
// steps of a command, to catch Ctrl+C: those polls come at uneven distances.)
export const IDLE_PORT = 0x2E5;
export const KEYBOARD_VECTOR = 0x16;
export const IDLE_POLLS = 16;                    // polls in a row before the guest waits
export const MAX_POLL_GAP_INSTRUCTIONS = 2000;   // from one poll to the next
const KEY_BUFFER_HEAD = 0x41A;                   // BIOS data area
const KEY_BUFFER_TAIL = 0x41C;
// At the gate's question the stack holds the caller's DX and AX, then the INT frame.
const STACKED_WORDS = 4;                         // DX, AX, IP, CS
const REGISTERS = [1, 3, 4, 5, 6, 7];            // ECX, EBX, ESP, EBP, ESI, EDI
const SEGMENTS = [0, 2, 3];                      // ES, SS, DS
const SEGMENT_BYTES = 0x10000;
// Where the caller's SS, DS and CS (the stacked one) are in the captured state.
const WATCHED = [REGISTERS.length + 1, REGISTERS.length + 2, REGISTERS.length + SEGMENTS.length + 3];

export class IdleGate {
    constructor(cpu, clock) {
        this.cpu = cpu;
        this.clock = clock;
        this.polls = 0;
        this.lastPollInstructions = 0;
        this.lastGap = -1;
        this.state = new Int32Array(REGISTERS.length + SEGMENTS.length + STACKED_WORDS);
        this.lastState = new Int32Array(this.state.length);
        this.waits = 0;                          // times the guest was told to wait
        // The watched segments' memory as it was at the first poll of a run.
        this.snapshot = new Uint8Array(WATCHED.length * SEGMENT_BYTES);
        this.snapshotRanges = [];                // [address, length, offset] per distinct segment
        cpu.io.register_read(IDLE_PORT, this, () => (this.poll() ? 1 : 0));
    }

    // Something other than a key poll happened: the guest is not merely waiting.
    activity() { this.polls = 0; }

    poll() {
        const clock = this.clock;
        clock.sync();
        const gap = clock.instructions - this.lastPollInstructions;
        const sameGap = gap === this.lastGap;
        this.lastPollInstructions = clock.instructions;
        this.lastGap = gap;
        const unchanged = this.captureState();
        if (this.cpu.protected_mode[0] || !unchanged || !sameGap || gap > MAX_POLL_GAP_INSTRUCTIONS || this.keyWaiting()) {
            this.polls = 0;
            return false;
        }
        if (++this.polls === 1) this.takeSnapshot();
        if (this.polls < IDLE_POLLS) return false;
        this.polls = 0;
        if (!this.memoryUnchanged()) return false;
        this.waits++;
        return true;
    }

    // Copies the memory of the caller's stack, data and code segments.
    takeSnapshot() {
        const mem = this.cpu.mem8;
        const ranges = this.snapshotRanges;
        ranges.length = 0;
        let offset = 0;
        for (const k of WATCHED) {
            const address = this.lastState[k] << 4;
            if (ranges.some(([a]) => a === address)) continue;
            const length = Math.max(0, Math.min(SEGMENT_BYTES, mem.length - address));
            this.snapshot.set(mem.subarray(address, address + length), offset);
            ranges.push([address, length, offset]);
            offset += length;
        }
    }

    // True when the memory taken by takeSnapshot is as it was.
    memoryUnchanged() {
        const mem = this.cpu.mem8;
        const snap = this.snapshot;
        for (const [address, length, offset] of this.snapshotRanges) {
            const now = Buffer.from(mem.buffer, mem.byteOffset + address, length);
            if (!now.equals(Buffer.from(snap.buffer, snap.byteOffset + offset, length))) return false;
        }
        return true;
    }

    // Records the caller's registers and return address; true when they are the last poll's.
    captureState() {
        const cpu = this.cpu;
        const mem = cpu.mem8;
        const reg32 = cpu.reg32;
        const sreg = cpu.sreg;
        const state = this.state;
        let i = 0;
        for (let k = 0; k < REGISTERS.length; k++) state[i++] = reg32[REGISTERS[k]];
        for (let k = 0; k < SEGMENTS.length; k++) state[i++] = sreg[SEGMENTS[k]];
        const stack = (sreg[2] << 4) + (reg32[4] & 0xFFFF);
        for (let w = 0; w < STACKED_WORDS; w++) {
            const at = stack + 2 * w;
            state[i++] = mem[at & 0xFFFFF] | (mem[(at + 1) & 0xFFFFF] << 8);
        }
        let same = true;
        for (let k = 0; k < state.length; k++) if (state[k] !== this.lastState[k]) same = false;
        this.state = this.lastState;
        this.lastState = state;
        return same;
    }

    keyWaiting() {
        const mem = this.cpu.mem8;
        return mem[KEY_BUFFER_HEAD] !== mem[KEY_BUFFER_TAIL] || mem[KEY_BUFFER_HEAD + 1] !== mem[KEY_BUFFER_TAIL + 1];
    }
}
