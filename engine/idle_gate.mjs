// Tells the INT 16h gate (idle_gate.asm, one of the resident handlers) when the guest
// only waits for a key: in real mode it has asked "key available?" again and again from
// the same place, a few instructions apart, with nothing else happening in between (no
// port or video-memory access, no disk, no key, no interrupt serviced), and no key is
// waiting. The gate then waits in HLT for the next interrupt. The timer tick that ends
// the wait does port I/O, so the count starts over after every interrupt, and a program
// that does any work between its polls is never held.
export const IDLE_PORT = 0x2E5;
export const KEYBOARD_VECTOR = 0x16;
export const IDLE_POLLS = 16;                    // polls in a row before the guest waits
export const MAX_POLL_GAP_INSTRUCTIONS = 2000;   // from one poll to the next
const KEY_BUFFER_HEAD = 0x41A;                   // BIOS data area
const KEY_BUFFER_TAIL = 0x41C;
const STACK_RETURN_OFFSET = 4;                   // the gate's pushes, then the caller's IP:CS

export class IdleGate {
    constructor(cpu, clock) {
        this.cpu = cpu;
        this.clock = clock;
        this.polls = 0;
        this.lastPollInstructions = 0;
        this.lastCaller = -1;
        this.waits = 0;                          // times the guest was told to wait
        cpu.io.register_read(IDLE_PORT, this, () => (this.poll() ? 1 : 0));
    }

    // Something other than a key poll happened: the guest is not merely waiting.
    activity() { this.polls = 0; }

    poll() {
        const cpu = this.cpu;
        const clock = this.clock;
        clock.sync();
        const gap = clock.instructions - this.lastPollInstructions;
        this.lastPollInstructions = clock.instructions;
        const caller = this.caller();
        const sameCaller = caller === this.lastCaller;
        this.lastCaller = caller;
        if (cpu.protected_mode[0] || !sameCaller || gap > MAX_POLL_GAP_INSTRUCTIONS || this.keyWaiting()) {
            this.polls = 0;
            return false;
        }
        if (++this.polls < IDLE_POLLS) return false;
        this.polls = 0;
        this.waits++;
        return true;
    }

    // The far return address of the INT 16h call, as one number.
    caller() {
        const cpu = this.cpu;
        const mem = cpu.mem8;
        const stack = (cpu.sreg[2] << 4) + ((cpu.reg32[4] + STACK_RETURN_OFFSET) & 0xFFFF);
        const word = (at) => mem[at & 0xFFFFF] | (mem[(at + 1) & 0xFFFFF] << 8);
        return word(stack + 2) * 0x10000 + word(stack);
    }

    keyWaiting() {
        const mem = this.cpu.mem8;
        const word = (at) => mem[at] | (mem[at + 1] << 8);
        return word(KEY_BUFFER_HEAD) !== word(KEY_BUFFER_TAIL);
    }
}
