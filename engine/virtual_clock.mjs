// Emulated time for the whole process. Installed before v86 loads, so every timer,
// the PIT and the RTC see a clock that advances only with the guest's work: the
// instruction counter at a fixed rate per profile, plus a small cost per port and
// video-memory access (a whole REP string instruction counts as one instruction).

const PORT_ACCESS_MS = 0.001;
const VIDEO_ACCESS_MS = 0.0001;

export class VirtualClock {
    constructor(startDateMs) {
        this.startDateMs = startDateMs;
        this.baseMs = 0;            // time not owed to counted instructions
        this.instructions = 0;      // instructions counted so far (all machines)
        this.lastCounter = 0;
        this.cpu = null;            // the machine's processor: its 32-bit instruction counter
        this.msPerInstruction = 0;
    }

    // Follows a new machine's instruction counter from its current value.
    attach(cpu, instructionsPerSecond) {
        this.sync();
        this.cpu = cpu;
        this.lastCounter = cpu ? cpu.instruction_counter[0] : 0;
        this.msPerInstruction = 1000 / instructionsPerSecond;
    }

    sync() {
        if (this.cpu) {
            const counter = this.cpu.instruction_counter[0];
            this.instructions += (counter - this.lastCounter) >>> 0;
            this.lastCounter = counter;
        }
    }

    now() {
        this.sync();
        return this.baseMs + this.instructions * this.msPerInstructionAverage();
    }

    // Instructions counted at different rates (a profile is fixed per process, so one rate).
    msPerInstructionAverage() { return this.msPerInstruction; }

    advance(ms) { if (ms > 0) this.baseMs += ms; }
    portAccess() { this.baseMs += PORT_ACCESS_MS; }
    videoAccess() { this.baseMs += VIDEO_ACCESS_MS; }

    // Ends the running batch of guest instructions early: the counter jumps by `count`
    // without moving the clock.
    endBatch(count) {
        if (!this.cpu) return;
        this.sync();
        const view = this.cpu.instruction_counter;
        view[0] = (view[0] + count) >>> 0;
        this.lastCounter = view[0];
    }

    dateNow() { return Math.floor(this.startDateMs + this.now()); }
}

// A small deterministic generator (xorshift32) for Math.random and crypto.
function makeRandom(seed) {
    let state = seed >>> 0 || 1;
    return () => {
        state ^= state << 13; state >>>= 0;
        state ^= state >>> 17;
        state ^= state << 5; state >>>= 0;
        return state;
    };
}

export function installVirtualClock(startDateMs) {
    const clock = new VirtualClock(startDateMs);
    const next = makeRandom(0x5150);
    const perf = globalThis.performance;
    const now = () => clock.now();
    try {
        Object.defineProperty(perf, 'now', { value: now, configurable: true, writable: true });
    } catch {
        globalThis.performance = { now };
    }
    Date.now = () => clock.dateNow();
    Math.random = () => next() / 4294967296;
    const fill = (array) => {
        const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
        for (let i = 0; i < bytes.length; i++) bytes[i] = next() & 0xFF;
        return array;
    };
    if (globalThis.crypto) {
        try {
            Object.defineProperty(globalThis.crypto, 'getRandomValues', { value: fill, configurable: true, writable: true });
        } catch { /* a read-only crypto keeps its generator; v86 only seeds from it */ }
    }
    return clock;
}
