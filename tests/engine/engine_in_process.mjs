// The engine's session in this process, for tests that look inside the machine (its
// instruction count) rather than at the protocol. It installs the engine's virtual
// clock over this process's timers, so a test file holds one such session at a time.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const engineDir = process.env.OXB_ENGINE_DIR;
const engineModule = (name) => import(pathToFileURL(path.join(engineDir, name)).href);
const OP_MOUNT = 2;
const OP_KEY = 5;
const OP_RUN_SLICE = 7;
const SAMPLES_PER_SLICE = 800;

export async function inProcessSession(model) {
    const { installVirtualClock } = await engineModule('virtual_clock.mjs');
    const { installImageData } = await engineModule('display.mjs');
    const { profileFor } = await engineModule('profiles.mjs');
    const { loadHandlerCode } = await engineModule('resident_handlers.mjs');
    const clock = installVirtualClock(946684800000);
    installImageData();
    const { V86 } = await engineModule('v86/libv86.mjs');
    const { EngineSession } = await engineModule('engine_session.mjs');
    const wasmModule = await WebAssembly.compile(fs.readFileSync(path.join(engineDir, 'v86', 'v86.wasm')));
    const bios = (name) => { const b = fs.readFileSync(path.join(engineDir, 'bios', name)); return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength); };
    const profile = profileFor(model);
    const session = new EngineSession({
        V86, wasmModule, bios: bios('bios.bin'), vgaBios: bios('vgabios-stdvga.bin'), profile, clock,
        residentCode: { writeGuard: loadHandlerCode(engineDir, 'write-guard.bin'), idleGate: loadHandlerCode(engineDir, 'idle-gate.bin') },
    });
    return new InProcessSession(session, clock, profile);
}

class InProcessSession {
    constructor(session, clock, profile) {
        this.session = session;
        this.clock = clock;
        this.profile = profile;
        this.text = '';
    }

    async mount(drive, imagePath) {
        const head = Buffer.alloc(8);
        head.writeUInt32LE(drive, 0);
        head.writeUInt32LE(1, 4);
        return (await this.session.handle(OP_MOUNT, Buffer.concat([head, Buffer.from(imagePath, 'utf8')]))).ok;
    }

    async key(code) { return (await this.session.handle(OP_KEY, Buffer.from([code]))).ok; }

    // One slice; returns the guest instructions it ran.
    async slice() {
        const payload = Buffer.alloc(4);
        payload.writeUInt32LE(SAMPLES_PER_SLICE);
        this.clock.sync();
        const before = this.clock.instructions;
        const result = await this.session.handle(OP_RUN_SLICE, payload);
        const { blocks } = this.session.response(result);
        if (blocks.text) this.text = blocks.text.toString('latin1');
        this.clock.sync();
        return this.clock.instructions - before;
    }

    // Times the guest was let wait for an interrupt instead of polling the keyboard.
    idleWaits() { return this.session.machine.idleGate.waits; }

    // Off, the gate never lets the guest wait: the guest runs as it would without it.
    setIdleGate(on) {
        const gate = this.session.machine.idleGate;
        if (on) delete gate.poll;
        else gate.poll = () => false;
    }

    // The guest's writes to `port` from now on, in a list that grows: { ms, waits } at
    // each, the guest time and idleWaits().
    marks(port) {
        const marks = [];
        this.session.machine.cpu.io.register_write(port, this, () => { marks.push({ ms: this.clock.now(), waits: this.idleWaits() }); });
        return marks;
    }

    // Guest instructions in one slice at the profile's full rate.
    fullRateInstructions() { return (this.profile.instructionsPerSecond * SAMPLES_PER_SLICE) / 48000; }

    async runUntilText(test, maxSlices = 1800) {
        for (let i = 0; i < maxSlices; i++) {
            await this.slice();
            if (test(this.text)) return true;
        }
        return false;
    }

    // Mean instructions per slice over `count` slices.
    async meanInstructions(count) {
        let total = 0;
        for (let i = 0; i < count; i++) total += await this.slice();
        return total / count;
    }

    destroy() { if (this.session.machine) this.session.machine.destroy(); }
}
