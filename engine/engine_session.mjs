// The engine's state between requests: the mounted images, the running machine, the
// devices that live outside v86 and what was last sent. Each request becomes exactly
// one response.
import { DiskImage, DriveDisk, hostNowMs } from './disk_image.mjs';
import { Display, textScreen } from './display.mjs';
import { createMachine } from './machine.mjs';
import { Op, MAX_PIXEL_BYTES } from './protocol.mjs';
import { Speaker, SAMPLE_RATE_HZ } from './speaker.mjs';
import { BridgeDevice, BridgeState } from './bridge_device.mjs';
import { SerialMouse } from './serial_mouse.mjs';

export const MAX_SLICE_SAMPLES = 4800;
const DRIVE_COUNT = 3;
const HARD_DISK = 2;
const MS_PER_SAMPLE = 1000 / SAMPLE_RATE_HZ;
const DRIVE_NAMES = ['A:', 'B:', 'C:'];
// Response `ok` bit: a flush the engine made on its own failed since the last response.
export const OK_DISK_SAVE_FAILED = 2;

function log(message) { process.stderr.write(`engine: ${message}\n`); }

export class EngineSession {
    constructor({ V86, wasmModule, bios, vgaBios, residentCode, profile, clock }) {
        this.runtime = { V86, wasmModule, bios, vgaBios, residentCode, profile, clock };
        this.clock = clock;
        this.drives = [null, null, null];       // DiskImage per drive index
        this.hardDisk = new DriveDisk();        // what the machine holds as C:
        this.failing = new Set();               // images whose last flush failed
        this.saveFailureUnreported = false;
        this.machine = null;                    // created at the first slice or reset
        this.speaker = new Speaker();
        this.bridge = new BridgeDevice();
        this.mouse = new SerialMouse();
        this.display = new Display();
        this.samplesDone = 0;
        this.audio = new Int16Array(MAX_SLICE_SAMPLES);   // one slice's samples, valid until the next
        this.counters = { reads: 0, writes: 0, drive: [0, 0, 0] };
        this.sent = { width: 0, height: 0, pixels: null, text: null };
    }

    // --- requests ---------------------------------------------------------------

    async handle(op, payload) {
        switch (op) {
            case Op.Reset: return this.reset();
            case Op.Mount: return this.mount(payload);
            case Op.Unmount: return this.unmount(payload);
            case Op.Flush: return this.flushRequest(payload);
            case Op.Key: return this.key(payload);
            case Op.Mouse: return this.mouseMove(payload);
            case Op.RunSlice: return this.runSlice(payload);
            case Op.WebReply: this.bridge.setResponse(payload); return { ok: true };
            case Op.Quit: return { ok: this.flushAll() };
            default:
                log(`unknown operation ${op}`);
                return { ok: false };
        }
    }

    async reset() {
        await this.createMachine();
        return { ok: true };
    }

    mount(payload) {
        if (payload.length < 9) return this.fail('mount: payload too short');
        const index = payload.readUInt32LE(0);
        const writable = payload.readUInt32LE(4) === 1;
        const path = payload.subarray(8).toString('utf8');
        if (index >= DRIVE_COUNT) return this.fail(`mount: no drive ${index}`);
        // The old image goes to its file first: the new one may be the same file.
        const old = this.drives[index];
        if (old) {
            try {
                old.flush();
            } catch (error) {
                return this.fail(`mount: could not save the replaced image: ${error.message}`);
            }
        }
        let image;
        try {
            image = DiskImage.open(path, writable);
        } catch (error) {
            return this.fail(`mount: ${error.message}`);
        }
        if (index !== HARD_DISK && this.machine) {
            if (!this.machine.insertFloppy(index, image)) {
                if (old) this.machine.insertFloppy(index, old);
                return this.fail(`mount: ${path} is not a floppy size the drive takes`);
            }
        }
        if (old) this.forget(old);
        this.attach(index, image);
        return { ok: true };
    }

    unmount(payload) {
        if (payload.length < 4) return this.fail('unmount: payload too short');
        const index = payload.readUInt32LE(0);
        if (index >= DRIVE_COUNT) return this.fail(`unmount: no drive ${index}`);
        const old = this.drives[index];
        if (!old) return { ok: true };
        try {
            old.flush();
        } catch (error) {
            return this.fail(`unmount: ${error.message}`);
        }
        this.forget(old);
        this.drives[index] = null;
        if (index === HARD_DISK) this.hardDisk.detach();
        else if (this.machine) this.machine.ejectFloppy(index);
        return { ok: true };
    }

    flushRequest(payload) {
        if (payload.length < 4) return this.fail('flush: payload too short');
        const index = payload.readUInt32LE(0);
        if (index >= DRIVE_COUNT) return this.fail(`flush: no drive ${index}`);
        const image = this.drives[index];
        if (image && !this.save(image, index)) return this.fail(`flush: ${DRIVE_NAMES[index]} was not saved`);
        return { ok: true };
    }

    key(payload) {
        if (payload.length < 1) return this.fail('key: payload too short');
        if (this.machine) this.machine.sendKey(payload[0]);
        return { ok: true };
    }

    mouseMove(payload) {
        if (payload.length < 12) return this.fail('mouse: payload too short');
        this.mouse.move(payload.readInt32LE(0), payload.readInt32LE(4), payload.readUInt32LE(8));
        return { ok: true };
    }

    async runSlice(payload) {
        if (payload.length < 4) return this.fail('run: payload too short');
        const samples = payload.readUInt32LE(0);
        if (samples > MAX_SLICE_SAMPLES) return this.fail(`run: ${samples} samples is more than one slice may hold`);
        if (!this.machine) await this.createMachine();
        const first = this.samplesDone;
        this.samplesDone += samples;
        const endMs = this.samplesDone * MS_PER_SAMPLE;
        this.machine.runUntil(endMs);
        const audio = this.audio.subarray(0, samples);
        this.speaker.render(audio, first * MS_PER_SAMPLE);
        const changed = this.machine.renderInto(this.display);
        return { ok: true, audio, rendered: true, changed };
    }

    // Flushes every image; false when one failed (the others are still written).
    flushAll() {
        let ok = true;
        this.drives.forEach((image, index) => { if (image && !this.save(image, index)) ok = false; });
        return ok;
    }

    // Flushes the images whose dirty sectors are due (see DiskImage.flushDueMs).
    flushDue(now = hostNowMs()) {
        this.drives.forEach((image, index) => { if (image && image.flushDueMs() <= now) this.save(image, index); });
    }

    // Milliseconds until the next image is due; Infinity when nothing waits.
    msUntilFlushDue(now = hostNowMs()) {
        const due = Math.min(...this.drives.map((image) => (image ? image.flushDueMs() : Infinity)));
        return due === Infinity ? Infinity : Math.max(0, due - now);
    }

    // One flush; a failure is logged with its reason, and the first of a run of
    // failures of an image is reported in the next response.
    save(image, index) {
        try {
            image.flush();
            this.failing.delete(image);
            return true;
        } catch (error) {
            log(`disk save failed: ${DRIVE_NAMES[index]} ${error.message}`);
            if (!this.failing.has(image)) {
                this.failing.add(image);
                this.saveFailureUnreported = true;
            }
            return false;
        }
    }

    // --- helpers ----------------------------------------------------------------

    fail(message) {
        log(message);
        return { ok: false };
    }

    attach(index, image) {
        image.onAccess = (isWrite) => {
            if (isWrite) {
                this.counters.writes++;
            } else {
                this.counters.reads++;
                if (this.machine) this.machine.diskRead();
            }
            this.counters.drive[index]++;
        };
        this.drives[index] = image;
        if (index === HARD_DISK) this.hardDisk.attach(image);
    }

    forget(image) {
        image.release();
        this.failing.delete(image);
    }

    async createMachine() {
        if (this.machine) this.machine.destroy();
        this.machine = null;
        this.machine = await createMachine({
            ...this.runtime,
            speaker: this.speaker,
            bridge: this.bridge,
            mouse: this.mouse,
            drives: [this.drives[0], this.drives[1], this.drives[HARD_DISK] ? this.hardDisk : null],
        });
    }

    // The response to a request: the header fields and the blocks that changed.
    response(result) {
        const blocks = {};
        if (result.audio) blocks.audio = result.audio;
        // A picture known to be unchanged needs no comparison, and neither does its text.
        const d = this.display;
        const sizeChanged = d.width !== this.sent.width || d.height !== this.sent.height;
        if (result.rendered && (result.changed || sizeChanged || !this.sent.pixels)) {
            const bytes = d.width * d.height * 4;
            if (bytes > 0 && bytes <= MAX_PIXEL_BYTES && (sizeChanged || !this.sent.pixels || !samePixels(this.sent.pixels, d.pixels))) {
                blocks.pixels = d.pixels;
                this.sent.width = d.width;
                this.sent.height = d.height;
                if (this.sent.pixels && this.sent.pixels.length === d.pixels.length) this.sent.pixels.set(d.pixels);
                else this.sent.pixels = d.pixels.slice();
            }
            const text = textScreen(this.machine.vga);
            if (text && (!this.sent.text || !text.equals(this.sent.text))) {
                blocks.text = text;
                this.sent.text = text;
            }
        }
        if (this.bridge.state === BridgeState.Submitted) blocks.webRequest = this.bridge.requestText();
        const c = this.counters;
        let dirty = 0;
        this.drives.forEach((image, i) => { if (image && image.isDirty()) dirty |= 1 << i; });
        let ok = result.ok ? 1 : 0;
        if (ok && this.saveFailureUnreported) {
            ok |= OK_DISK_SAVE_FAILED;
            this.saveFailureUnreported = false;
        }
        const fields = {
            ok,
            screenWidth: this.sent.width,
            screenHeight: this.sent.height,
            mouseDriverPresent: this.machine ? this.machine.mouseDriverPresent() : false,
            diskReads: c.reads,
            diskWrites: c.writes,
            hardDiskOperations: c.drive[HARD_DISK],
            driveOperations: c.drive,
            dirtyDrives: dirty,
            webStatus: this.bridge.status(),
        };
        return { fields, blocks };
    }
}

function samePixels(a, b) {
    if (a.length !== b.length) return false;
    return Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(Buffer.from(b.buffer, b.byteOffset, b.byteLength));
}
