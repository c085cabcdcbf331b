// A two-button Microsoft serial mouse on COM1. Raising RTS answers 'M'; motion and
// buttons go out as three-byte reports, at most 63 counts per axis each, one report
// every 25 ms of emulated time (about what 1,200 baud carries).

const IDENTIFY_DELAY_MS = 5;
const REPORT_INTERVAL_MS = 25;
const MAX_STEP = 63;

export class SerialMouse {
    constructor(sendByte) {
        this.sendByte = sendByte;
        this.reset();
    }

    reset() {
        this.dx = 0;
        this.dy = 0;
        this.buttons = 0;
        this.sentButtons = 0;
        this.rts = false;
        this.identifyAtMs = -1;
        this.nextReportMs = 0;
    }

    setRts(on, nowMs) {
        if (on && !this.rts) {
            this.identifyAtMs = nowMs + IDENTIFY_DELAY_MS;
            this.dx = 0;
            this.dy = 0;
        }
        this.rts = on;
    }

    move(dx, dy, buttons) {
        this.dx += dx;
        this.dy += dy;
        this.buttons = buttons & 3;
    }

    // Called between batches of guest instructions.
    poll(nowMs) {
        if (this.identifyAtMs >= 0 && nowMs >= this.identifyAtMs) {
            this.identifyAtMs = -1;
            this.sendByte(0x4D);
            this.nextReportMs = nowMs + REPORT_INTERVAL_MS;
            return;
        }
        if (!this.rts || nowMs < this.nextReportMs) return;
        if (this.dx === 0 && this.dy === 0 && this.buttons === this.sentButtons) return;
        const clamp = (v) => Math.max(-MAX_STEP, Math.min(MAX_STEP, v));
        const x = clamp(this.dx);
        const y = clamp(this.dy);
        this.dx -= x;
        this.dy -= y;
        const left = this.buttons & 1;
        const right = (this.buttons >> 1) & 1;
        this.sendByte(0x40 | (left << 5) | (right << 4) | (((y >> 6) & 3) << 2) | ((x >> 6) & 3));
        this.sendByte(x & 0x3F);
        this.sendByte(y & 0x3F);
        this.sentButtons = this.buttons;
        this.nextReportMs = nowMs + REPORT_INTERVAL_MS;
    }
}
