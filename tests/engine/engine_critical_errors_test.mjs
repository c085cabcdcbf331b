// DOS on the guest kit's C: meets a floppy drive it cannot use: B: empty, B: ejected after
// a mount, or B: write-protected. DOS asks its critical-error question, Fail brings back
// the prompt and the shell still works. Boots the guest kit's C: with the shared FreeDOS
// floppy in B:; skipped without them (failing under CI=true).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { EngineClient, Op, u32, mountPayload, promptShown } from './engine_client.mjs';
import { floppySource, guest, kitDisk } from './guest_files.mjs';

const engineDir = process.env.OXB_ENGINE_DIR;
const DRIVE_B = 1;
const PROMPT = 'C:\\>';
const SLICES_PER_SECOND = 60;
// DOS takes a floppy in a drive without a change line as unchanged until 2 s after its
// last access (the BIOS reports none for the engine's drives).
const UNCHANGED_SECONDS = 2;
// The shell drops keys typed ahead of its question: the answer comes once it is read.
const READING_SLICES = SLICES_PER_SECOND / 2;
// The question comes within a second; a shell that mishandles it prints on or hangs.
const QUESTION_SLICES = 5 * SLICES_PER_SECOND;

assert.ok(engineDir && fs.existsSync(path.join(engineDir, 'engine.mjs')), 'OXB_ENGINE_DIR must name the built engine folder');

function copyOf(source, dir, name) {
    const target = path.join(dir, name);
    fs.copyFileSync(source, target);
    fs.chmodSync(target, 0o644);
    return target;
}

const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

async function mount(engine, drive, writable, image) {
    assert.equal((await engine.request(Op.Mount, mountPayload(drive, writable, image))).ok, 1, `mount ${image}`);
}

async function runSlices(engine, count) {
    for (let i = 0; i < count; i++) await engine.runSlice();
}

// Clears the screen and types a command line.
async function typeCommand(engine, command) {
    await engine.type('cls\r');
    await engine.runUntilText(promptShown(PROMPT));
    await engine.type(`${command}\r`);
}

// Runs a command to its prompt and returns the screen.
async function run(engine, command) {
    await typeCommand(engine, command);
    const lines = (text) => text.split('\n').map((l) => l.trimEnd()).filter((l) => l.length > 0);
    await engine.runUntilText((text) => lines(text).length >= 2 && promptShown(PROMPT)(text));
    return engine.last.text;
}

// The engine's BIOS answers a read of an empty drive with an error DOS calls a general failure.
const cases = [
    { name: 'B: empty', command: 'dir b:', error: /reading from drive B/i },
    {
        name: 'B: ejected after a mount', command: 'dir b:', error: /reading from drive B/i,
        async before(engine, floppy) {
            await mount(engine, DRIVE_B, true, floppy);
            assert.match(await run(engine, 'dir b:'), /KERNEL +SYS/);
            assert.equal((await engine.request(Op.Unmount, u32(DRIVE_B))).ok, 1);
            await runSlices(engine, (UNCHANGED_SECONDS + 1) * SLICES_PER_SECOND);
        },
    },
    {
        name: 'B: write-protected', command: 'echo x>b:\\x.txt', error: /write.prot/i, unchanged: true,
        async before(engine, floppy) { await mount(engine, DRIVE_B, false, floppy); },
    },
];

for (const c of cases) {
    test(`${c.name}: "${c.command}" asks Abort, Retry, Fail; Fail returns to the prompt and ver works`, guest, async (t) => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-criterr-'));
        t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
        const floppy = copyOf(floppySource, dir, 'b.img');
        const before = sha256(floppy);
        const engine = new EngineClient(engineDir, 80386);
        t.after(() => engine.kill());
        assert.equal((await engine.response()).ok, 1, 'first response ok');
        await mount(engine, 2, true, copyOf(kitDisk, dir, 'c.img'));
        await engine.runUntilText(promptShown(PROMPT));
        if (c.before) await c.before(engine, floppy);

        await typeCommand(engine, c.command);
        await engine.runUntilText((text) => /\(F\)ail\?/.test(text), QUESTION_SLICES);
        assert.match(engine.last.text, c.error);
        await runSlices(engine, READING_SLICES);
        await engine.type('f');
        await engine.runUntilText(promptShown(PROMPT), QUESTION_SLICES);
        assert.match(await run(engine, 'ver'), /FreeCom version/);
        if (c.unchanged) assert.equal(sha256(floppy), before, 'the write-protected image is unchanged');
    });
}
