// The PC speaker, synthesised from time-stamped writes to the interval timer's
// channel 2 (ports 0x42, 0x43) and to port 0x61. The speaker follows channel 2's
// output AND port 0x61 bit 1; bit 0 gates the channel. Each 48 kHz sample is the
// average level over its time, passed through a DC blocker so that a level that does
// not change fades to silence.

export const SAMPLE_RATE_HZ = 48000;
const PIT_HZ = 1193182;
const AMPLITUDE = 8192;
const DC_BLOCK = 0.995;
const MS_PER_SAMPLE = 1000 / SAMPLE_RATE_HZ;

class ToneChannel {
    constructor() {
        this.mode = 3;
        this.reload = 65536;
        this.access = 3;          // 1 low byte, 2 high byte, 3 low then high
        this.lowNext = true;
        this.pendingLow = 0;
        this.gate = false;
        this.enabled = false;     // port 0x61 bit 1
        this.countingSinceMs = 0; // when the current count started
        this.loaded = false;
    }

    // Integral of the channel's output (0 or 1) from countingSinceMs to t.
    outputIntegral(t) {
        const elapsed = Math.max(0, t - this.countingSinceMs);
        if (!this.gate || !this.loaded) return elapsed;              // output stays high
        const periodMs = this.reload * 1000 / PIT_HZ;
        const highMs = this.mode === 3 ? periodMs / 2
            : this.mode === 2 ? periodMs - 1000 / PIT_HZ : periodMs;
        if (this.mode !== 2 && this.mode !== 3 && this.mode !== 6 && this.mode !== 7) {
            // one-shot modes: low until the count ends, then high
            return Math.max(0, elapsed - periodMs);
        }
        const whole = Math.floor(elapsed / periodMs);
        return whole * highMs + Math.min(elapsed - whole * periodMs, highMs);
    }

    level(t0, t1) {
        if (!this.enabled) return 0;
        return (this.outputIntegral(t1) - this.outputIntegral(t0)) / (t1 - t0);
    }
}

export class Speaker {
    constructor() {
        this.channel = new ToneChannel();
        this.events = [];          // [timeMs, port, value] not yet applied
        this.lastInput = 0;
        this.lastOutput = 0;
        this.port61 = 0;
    }

    write(timeMs, port, value) { this.events.push([timeMs, port, value]); }

    apply(timeMs, port, value) {
        const ch = this.channel;
        if (port === 0x43) {
            if ((value >> 6) !== 2 || ((value >> 4) & 3) === 0) return;   // another channel, or a latch
            ch.access = (value >> 4) & 3;
            ch.mode = (value >> 1) & 7;
            ch.lowNext = ch.access !== 2;
            ch.loaded = false;
        } else if (port === 0x42) {
            if (ch.access === 3 && ch.lowNext) {
                ch.pendingLow = value;
                ch.lowNext = false;
                return;
            }
            const count = ch.access === 1 ? value : ch.access === 2 ? value << 8 : ch.pendingLow | (value << 8);
            ch.lowNext = ch.access !== 2;
            ch.reload = count === 0 ? 65536 : count;
            ch.loaded = true;
            ch.countingSinceMs = timeMs;
        } else if (port === 0x61) {
            const gate = (value & 1) !== 0;
            if (gate && !ch.gate) ch.countingSinceMs = timeMs;   // a rising gate restarts the count
            ch.gate = gate;
            ch.enabled = (value & 2) !== 0;
            this.port61 = value;
        }
    }

    // Fills `out` (Int16Array) with the samples whose times begin at firstSampleMs.
    render(out, firstSampleMs) {
        const events = this.events;
        if (events.length === 0 && !this.channel.enabled && this.lastInput === 0 && this.lastOutput === 0) {
            out.fill(0);   // silence, with the filter at rest: every sample below would be 0
            return;
        }
        let e = 0;
        let lastInput = this.lastInput;
        let lastOutput = this.lastOutput;
        for (let i = 0; i < out.length; i++) {
            let t0 = firstSampleMs + i * MS_PER_SAMPLE;
            const t1 = t0 + MS_PER_SAMPLE;
            let sum = 0;
            while (e < events.length && events[e][0] < t1) {
                const [te, port, value] = events[e++];
                if (te > t0) {
                    sum += this.channel.level(t0, te) * (te - t0);
                    t0 = te;
                }
                this.apply(te, port, value);
            }
            sum += this.channel.level(t0, t1) * (t1 - t0);
            const input = (sum / MS_PER_SAMPLE) * 2 * AMPLITUDE;
            const output = input - lastInput + DC_BLOCK * lastOutput;
            lastInput = input;
            lastOutput = output;
            const s = Math.round(output);
            out[i] = s > 32767 ? 32767 : s < -32768 ? -32768 : s;
        }
        if (e > 0) events.splice(0, e);
        this.lastInput = lastInput;
        this.lastOutput = Math.abs(lastOutput) < 0.5 && lastInput === 0 ? 0 : lastOutput;
    }
}
