// A two-button Microsoft serial mouse on COM1. A rising RTS edge answers 'M' at once;
// every 25 ms of emulated time the oldest host event goes out as a three-byte report
// of at most 63 counts per axis. Bytes wait in a small ring and enter the UART one at
// a time, only while its receive buffer is empty: the UART holds one byte and raises
// its interrupt afresh for each, as the driver's handler expects.
//
// Report: byte 1 = 0x40 | left << 5 | right << 4 | dy bits 7-6 << 2 | dx bits 7-6;
// byte 2 = dx bits 5-0; byte 3 = dy bits 5-0.

const IDENTIFY_BYTE = 0x4D;         // 'M'
const REPORT_INTERVAL_MS = 25;
const RING_BYTES = 24;
const PACKET_BYTES = 3;
const EVENT_QUEUE = 1024;
const STEP_LIMIT = 63;              // counts per axis in one report
const MOTION_LIMIT = 1000000;       // counts one event holds per axis
const HOST_LEFT = 1;                // buttons as the host gives them
const HOST_RIGHT = 2;
const PACKET_SYNC = 0x40;
const PACKET_LEFT = 0x20;
const PACKET_RIGHT = 0x10;

const clamp = (value, limit) => Math.max(-limit, Math.min(limit, value));

export class SerialMouse {
    constructor() {
        this.port = null;   // { receiverEmpty(), receive(byte) }
        this.reset();
    }

    // Connects the mouse to a new machine's UART.
    attach(port) {
        this.port = port;
        this.reset();
    }

    reset() {
        this.ring = [];
        this.events = [];       // { dx, dy, buttons }, oldest first
        this.hostButtons = 0;
        this.lastButtons = 0;
        this.rts = false;       // the UART's reset clears MCR
        this.nextReportMs = 0;
    }

    // The driver powers the mouse by raising RTS; only the edge counts.
    setRts(on) {
        const rising = on && !this.rts;
        this.rts = on;
        if (!rising) return;
        this.ring.length = 0;
        this.queue(IDENTIFY_BYTE);
    }

    // Relative motion with the buttons held; motion with unchanged buttons joins the
    // newest event, so a quick click still reaches the guest as press and release.
    move(dx, dy, buttons) {
        const held = buttons & (HOST_LEFT | HOST_RIGHT);
        const newest = this.events[this.events.length - 1];
        if (newest && newest.buttons === held) {
            newest.dx = clamp(newest.dx + dx, MOTION_LIMIT);
            newest.dy = clamp(newest.dy + dy, MOTION_LIMIT);
            return;
        }
        if (this.events.length === EVENT_QUEUE) {
            Object.assign(newest, { dx: 0, dy: 0, buttons: held });
            return;
        }
        this.events.push({ dx: clamp(dx, MOTION_LIMIT), dy: clamp(dy, MOTION_LIMIT), buttons: held });
    }

    // Called between batches of guest instructions.
    poll(nowMs) {
        if (nowMs < this.nextReportMs) return;
        this.nextReportMs += REPORT_INTERVAL_MS;
        if (this.nextReportMs <= nowMs) this.nextReportMs = nowMs + REPORT_INTERVAL_MS;
        this.report();
    }

    // When the next report is due while the mouse has motion or buttons to send; Infinity
    // when it has none. A guest waiting in HLT is woken for it.
    nextReportDueMs() { return this.events.length > 0 ? this.nextReportMs : Infinity; }

    // Moves the oldest byte into the UART while its receive buffer is free; called
    // again whenever the guest reads the buffer.
    pump() {
        while (this.ring.length > 0 && this.port && this.port.receiverEmpty()) this.port.receive(this.ring.shift());
    }

    queue(byte) {
        if (this.ring.length < RING_BYTES) this.ring.push(byte);
        this.pump();
    }

    report() {
        if (this.ring.length > RING_BYTES - PACKET_BYTES) return;   // the events wait for the guest
        const oldest = this.events[0];
        let dx = 0;
        let dy = 0;
        if (oldest) {
            dx = clamp(oldest.dx, STEP_LIMIT);
            dy = clamp(oldest.dy, STEP_LIMIT);
            oldest.dx -= dx;
            oldest.dy -= dy;
            this.hostButtons = oldest.buttons;
            if (oldest.dx === 0 && oldest.dy === 0) this.events.shift();
        }
        const buttons = this.hostButtons;
        if (buttons === this.lastButtons && dx === 0 && dy === 0) return;
        this.lastButtons = buttons;
        const left = buttons & HOST_LEFT ? PACKET_LEFT : 0;
        const right = buttons & HOST_RIGHT ? PACKET_RIGHT : 0;
        const ux = dx & 0xFF;
        const uy = dy & 0xFF;
        this.queue(PACKET_SYNC | left | right | ((uy >> 6) << 2) | (ux >> 6));
        this.queue(ux & 0x3F);
        this.queue(uy & 0x3F);
    }
}
