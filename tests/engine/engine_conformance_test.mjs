// Conformance of the processor engine to its protocol, against the assembled engine
// folder (OXB_ENGINE_DIR) under this Node. Guest tests boot FreeDOS from the shared
// test data; without it they are skipped (and fail under CI=true).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { EngineClient, Op, u32, mountPayload, promptShown, countPrompts } from './engine_client.mjs';

const engineDir = process.env.OXB_ENGINE_DIR;
const binaryDir = process.env.OXB_BINARY_DIR || '';
const testData = process.env.OXB_TESTDATA_DIR || '';
const floppySource = path.join(testData, 'guest', 'freedos-boot-1440k.img');
const haveGuest = fs.existsSync(floppySource);
if (!haveGuest && process.env.CI === 'true') throw new Error(`shared test data not found at ${testData}; required in CI`);
const guest = haveGuest ? {} : { skip: 'shared test data not found (set OXB_TESTDATA_DIR)' };
const mtoolsEnv = { ...process.env, MTOOLS_SKIP_CHECK: '1' };
// The guest kit's bootable FreeDOS hard disk (one FAT16 partition at LBA 63) and mouse driver.
const kitAssets = path.join(binaryDir, 'guestkit', 'assets');
const kitDisk = path.join(kitAssets, 'dos', 'system20.img');
const haveKit = fs.existsSync(kitDisk);
if (haveGuest && !haveKit && process.env.CI === 'true') throw new Error(`guest kit not built at ${kitAssets}; required in CI`);
const kit = haveKit ? {} : { skip: 'guest kit not built (target guest_kit)' };
const PARTITION = '@@32256';

assert.ok(engineDir && fs.existsSync(path.join(engineDir, 'engine.mjs')), 'OXB_ENGINE_DIR must name the built engine folder');

function scratch(t) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-engine-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    return dir;
}

function floppyCopy(dir, name = 'a.img') {
    const target = path.join(dir, name);
    fs.copyFileSync(floppySource, target);
    fs.chmodSync(target, 0o644);
    return target;
}

function hardDiskCopy(dir) {
    const target = path.join(dir, 'c.img');
    fs.copyFileSync(kitDisk, target);
    fs.chmodSync(target, 0o644);
    return target;
}

function lineStarting(prefix) {
    return (text) => text.split('\n').some((l) => l.startsWith(prefix));
}

async function started(t, model = 80386) {
    const engine = new EngineClient(engineDir, model);
    t.after(() => engine.kill());
    const first = await engine.response();
    assert.equal(first.ok, 1, 'first response ok');
    return engine;
}

async function bootFloppy(engine, image) {
    assert.equal((await engine.request(Op.Mount, mountPayload(0, true, image))).ok, 1);
    await engine.runUntilText(promptShown('A:\\>'));
}

test('first response is ok and a slice of 800 samples carries 1,600 audio bytes and a whole picture', async (t) => {
    const engine = await started(t);
    const r = await engine.runSlice(800);
    assert.equal(r.ok, 1);
    assert.equal(r.audioBytes, 1600);
    assert.ok(r.pixelBytes > 0 && r.width > 0 && r.height > 0);
    const full = await engine.runSlice(4800);
    assert.equal(full.audioBytes, 9600);
    assert.equal((await engine.runSlice(4801)).ok, 0, 'more than 4,800 samples is refused');
});

test('an unknown operation answers ok 0 and later requests stay in step', async (t) => {
    const engine = await started(t);
    assert.equal((await engine.request(42, Buffer.from('junk payload'))).ok, 0);
    assert.equal((await engine.request(0)).ok, 0);
    const r = await engine.runSlice(800);
    assert.equal(r.ok, 1);
    assert.equal(r.audioBytes, 1600);
    assert.equal((await engine.request(Op.WebReply, Buffer.from('nothing was asked'))).ok, 1, 'WebReply is always ok');
});

test('a payload over the limit is skipped whole and answered ok 0; requests after it stay in step', async (t) => {
    const engine = await started(t);
    const huge = Buffer.alloc(9 * 1024 * 1024 + 3, 0x41);
    const head = Buffer.alloc(8);
    head.writeUInt32LE(Op.WebReply, 0);
    head.writeUInt32LE(huge.length, 4);
    engine.child.stdin.write(Buffer.concat([head, huge]));
    assert.equal((await engine.response()).ok, 0);
    const r = await engine.runSlice(800);
    assert.equal(r.ok, 1);
    assert.equal(r.audioBytes, 1600);
});

test('the text block is 25 lines of 80 characters', guest, async (t) => {
    const dir = scratch(t);
    const engine = await started(t);
    await bootFloppy(engine, floppyCopy(dir));
    const lines = engine.last.text.split('\n');
    assert.equal(engine.last.text.length, 25 * 81);
    assert.equal(lines.length, 26);
    assert.ok(lines.slice(0, 25).every((l) => l.length === 80));
    assert.equal(engine.last.width * engine.last.height * 4, engine.last.pixels.length);
});

test('a missing image is refused and the drive keeps its image; a non-ASCII path mounts', guest, async (t) => {
    const dir = scratch(t);
    const engine = await started(t);
    const unicode = floppyCopy(dir, 'дискета é.img');
    assert.equal((await engine.request(Op.Mount, mountPayload(0, true, unicode))).ok, 1);
    assert.equal((await engine.request(Op.Mount, mountPayload(0, true, path.join(dir, 'missing.img')))).ok, 0);
    await engine.runUntilText(promptShown('A:\\>'));
});

test('FreeDOS writes a file that is on the image after Flush', guest, async (t) => {
    const dir = scratch(t);
    const image = floppyCopy(dir);
    const engine = await started(t);
    await bootFloppy(engine, image);
    await engine.type('echo X>T.TXT\r');
    await engine.runUntilText((text) => countPrompts(text, 'A:\\>') >= 2 && promptShown('A:\\>')(text));
    const before = await engine.runSlice();
    assert.equal(before.dirtyDrives & 1, 1, 'A: is dirty before the flush');
    assert.ok(before.diskWrites > 0 && before.driveOperations[0] > 0);
    const flushed = await engine.request(Op.Flush, u32(0));
    assert.equal(flushed.ok, 1);
    assert.equal(flushed.dirtyDrives & 1, 0);
    const listing = execFileSync('mtype', ['-i', image, '::T.TXT'], { env: mtoolsEnv }).toString();
    assert.equal(listing.trim(), 'X');
});

test('Quit saves what the guest wrote and the engine exits within 3 s', guest, async (t) => {
    const dir = scratch(t);
    const image = floppyCopy(dir);
    const engine = await started(t);
    await bootFloppy(engine, image);
    await engine.type('echo Q>Q.TXT\r');
    await engine.runUntilText((text) => countPrompts(text, 'A:\\>') >= 2 && promptShown('A:\\>')(text));
    assert.equal((await engine.quit()).ok, 1);
    const quitAt = Date.now();
    const code = await Promise.race([engine.exit, new Promise((resolve) => setTimeout(() => resolve('timeout'), 3000))]);
    assert.equal(code, 0, `exit code (waited ${Date.now() - quitAt} ms)`);
    assert.equal(execFileSync('mtype', ['-i', image, '::Q.TXT'], { env: mtoolsEnv }).toString().trim(), 'Q');
});

test('the end of input saves the images and ends the engine', guest, async (t) => {
    const dir = scratch(t);
    const image = floppyCopy(dir);
    const engine = await started(t);
    await bootFloppy(engine, image);
    await engine.type('echo E>E.TXT\r');
    await engine.runUntilText((text) => countPrompts(text, 'A:\\>') >= 2 && promptShown('A:\\>')(text));
    engine.child.stdin.end();
    const code = await Promise.race([engine.exit, new Promise((resolve) => setTimeout(() => resolve('timeout'), 3000))]);
    assert.equal(code, 0);
    assert.equal(execFileSync('mtype', ['-i', image, '::E.TXT'], { env: mtoolsEnv }).toString().trim(), 'E');
});

test('a 440 Hz tone program is heard at 440 Hz', guest, async (t) => {
    const dir = scratch(t);
    const image = floppyCopy(dir);
    execFileSync('mcopy', ['-i', image, path.join(binaryDir, 'testasm', 'tone440.bin'), '::TONE.COM'], { env: mtoolsEnv });
    const engine = await started(t);
    await bootFloppy(engine, image);
    await engine.type('TONE\r');
    const samples = [];
    for (let i = 0; i < 240 && samples.length < 48000; i++) {
        const r = await engine.runSlice(800);
        if (samples.length > 0 || r.audio.some((s) => s !== 0)) samples.push(...r.audio);
    }
    assert.ok(samples.length >= 48000, 'a second of tone');
    // Rising zero crossings over 0.5 s, starting 0.1 s into the tone.
    const window = samples.slice(4800, 4800 + 24000);
    let rising = 0;
    for (let i = 1; i < window.length; i++) if (window[i - 1] < 0 && window[i] >= 0) rising++;
    const hz = rising / 0.5;
    assert.ok(Math.abs(hz - 440) <= 5, `measured ${hz} Hz`);
});

test('two runs of the same session give the same bytes', guest, async (t) => {
    const hashes = [];
    for (let run = 0; run < 2; run++) {
        const dir = scratch(t);
        const engine = await started(t);
        assert.equal((await engine.request(Op.Mount, mountPayload(0, true, floppyCopy(dir)))).ok, 1);
        for (let i = 0; i < 150; i++) await engine.runSlice(800);
        await engine.type('dir\r');
        for (let i = 0; i < 30; i++) await engine.runSlice(800);
        await engine.request(Op.Mouse, Buffer.concat([u32(5, -3 >>> 0, 1)]));
        for (let i = 0; i < 10; i++) await engine.runSlice(800);
        await engine.quit();
        hashes.push(engine.hash.digest('hex'));
    }
    assert.equal(hashes[0], hashes[1]);
});

test('a bootable C: boots before A:; without a boot signature A: boots', kit, async (t) => {
    const dir = scratch(t);
    const bootable = await started(t);
    assert.equal((await bootable.request(Op.Mount, mountPayload(0, false, floppyCopy(dir)))).ok, 1);
    assert.equal((await bootable.request(Op.Mount, mountPayload(2, true, hardDiskCopy(dir)))).ok, 1);
    await bootable.runUntilText(promptShown('C:\\>'));

    const blank = path.join(dir, 'blank.img');
    fs.writeFileSync(blank, Buffer.alloc(4 * 1024 * 1024));
    const fallback = await started(t);
    assert.equal((await fallback.request(Op.Mount, mountPayload(0, false, floppyCopy(dir, 'b.img')))).ok, 1);
    assert.equal((await fallback.request(Op.Mount, mountPayload(2, true, blank))).ok, 1);
    await fallback.runUntilText(promptShown('A:\\>'));
});

// C: with the mouse driver and the probe, booted to its prompt, the driver loaded as the
// start-up pass installs it (serial, COM1 at IRQ 4), the probe running.
async function mouseDriverLoaded(t) {
    const dir = scratch(t);
    const disk = hardDiskCopy(dir);
    const image = disk + PARTITION;
    execFileSync('mcopy', ['-o', '-i', image, path.join(kitAssets, 'mouse', 'CTMOUSE.EXE'), '::CTMOUSE.EXE'], { env: mtoolsEnv });
    execFileSync('mcopy', ['-o', '-i', image, path.join(binaryDir, 'MPROBE.COM'), '::MPROBE.COM'], { env: mtoolsEnv });
    const engine = await started(t);
    assert.equal((await engine.request(Op.Mount, mountPayload(2, true, disk))).ok, 1);
    await engine.runUntilText(promptShown('C:\\>'));
    await engine.type('CTMOUSE /S14 /R1 /B\r');
    let present = 0;
    for (let i = 0; i < 600 && !present; i++) present = (await engine.runSlice()).mouseDriverPresent;
    assert.equal(present, 1, `driver not seen; screen:\n${engine.last.text}`);
    await engine.runUntilText(promptShown('C:\\>'));
    assert.ok(lineStarting('Installed at COM1')(engine.last.text), engine.last.text);
    await engine.type('MPROBE\r');
    await engine.runUntilText(lineStarting('MOUSE_READY'));
    return engine;
}

// The probe's "X=<mickeys> Y=<mickeys> B=<buttons>" lines on the screen, oldest first.
function probeStates(text) {
    const states = [];
    for (const line of (text || '').split('\n')) {
        const m = line.match(/^X=([+-]\d+) Y=([+-]\d+) B=(\d)/);
        if (m) states.push({ x: Number(m[1]), y: Number(m[2]), buttons: Number(m[3]) });
    }
    return states;
}

async function mouse(engine, dx, dy, buttons) {
    assert.equal((await engine.request(Op.Mouse, u32(dx >>> 0, dy >>> 0, buttons))).ok, 1);
}

// Runs slices until `wanted` holds for the probe's lines.
async function untilProbe(engine, wanted, what) {
    const ok = () => { const states = probeStates(engine.last.text); return states.length > 0 && wanted(states[states.length - 1], states); };
    for (let i = 0; i < 120 && !ok(); i++) await engine.runSlice();
    assert.ok(ok(), `${what}; screen:\n${engine.last.text}`);
}

test('the serial mouse driver loads from C: at COM1 and answers INT 33h', kit, async (t) => {
    await mouseDriverLoaded(t);
});

test('INT 33h sees the serial mouse move both ways and its buttons, the same bytes on a second run', kit, async (t) => {
    const hashes = [];
    for (let run = 0; run < 2; run++) {
        const engine = await mouseDriverLoaded(t);
        await mouse(engine, 100, 70, 0);   // more than one report's 63 counts
        await untilProbe(engine, (s) => s.x === 100 && s.y === 70 && s.buttons === 0, 'right and down');
        await mouse(engine, -150, -90, 0);
        await untilProbe(engine, (s) => s.x === -50 && s.y === -20, 'left and up');
        await mouse(engine, 0, 0, 2);
        await untilProbe(engine, (s) => s.buttons === 2 && s.x === -50, 'right button held');
        // A click inside one report interval still reaches the driver as press and release.
        await mouse(engine, 0, 0, 0);
        await mouse(engine, 0, 0, 1);
        await mouse(engine, 0, 0, 0);
        await untilProbe(engine, (s, all) => all.slice(-4).map((p) => p.buttons).join() === '2,0,1,0', 'left click');
        await engine.key(0x01);
        await engine.key(0x81);
        await engine.runUntilText(lineStarting('MOUSE_PASS'), 120);
        await engine.quit();
        hashes.push(engine.hash.digest('hex'));
    }
    assert.equal(hashes[0], hashes[1]);
});

// The self-test's Ctrl probe on C: under the 80486's BIOS: Ctrl held, two C keystrokes,
// the release, then Ctrl+C typed as Ctrl around C reaches it as character 3.
test('the Ctrl probe sees Ctrl held, two Cs, the release and Ctrl+C as character 3', kit, async (t) => {
    const disk = hardDiskCopy(scratch(t));
    execFileSync('mcopy', ['-o', '-i', disk + PARTITION, path.join(binaryDir, 'CPROBE.COM'), '::CPROBE.COM'], { env: mtoolsEnv });
    const engine = await started(t, 80486);
    assert.equal((await engine.request(Op.Mount, mountPayload(2, true, disk))).ok, 1);
    await engine.runUntilText(promptShown('C:\\>'));
    const keys = async (codes) => { for (const code of codes) { await engine.key(code); await engine.runSlice(); } };
    await engine.type('cls\rcprobe\r');
    await engine.runUntilText(lineStarting('CTRL_READY'));
    await keys([0x1D]);
    await engine.runUntilText(lineStarting('CTRL_DOWN'));
    await keys([0x2E, 0xAE, 0x2E, 0xAE]);
    await engine.runUntilText(lineStarting('CTRL_TEXT'));
    await keys([0x9D]);
    await engine.runUntilText(lineStarting('CTRL_UP'));
    await keys([0x1D, 0x2E, 0xAE, 0x9D]);
    await engine.runUntilText(lineStarting('CTRL_PASS'));
    const lines = engine.last.text.split('\n').map((l) => l.trimEnd()).filter((l) => l.length > 0);
    assert.deepEqual(lines.slice(1, 9), ['CTRL_READY', 'CTRL_DOWN', 'K=2E03', 'K=2E03', 'CTRL_TEXT', 'CTRL_UP', 'K=2E03', 'CTRL_PASS']);
});

test('the bridge device reports the guest request and hands it the reply', guest, async (t) => {
    const dir = scratch(t);
    const image = floppyCopy(dir);
    execFileSync('mcopy', ['-i', image, path.join(binaryDir, 'testasm', 'bridgeprobe.bin'), '::BPROBE.COM'], { env: mtoolsEnv });
    const engine = await started(t);
    await bootFloppy(engine, image);
    await engine.type('BPROBE\r');
    let r = null;
    for (let i = 0; i < 300; i++) {
        r = await engine.runSlice();
        if ((r.webStatus & 0xFF) === 1) break;
    }
    assert.equal(r.webStatus & 0xFF, 1, 'the request was submitted');
    assert.equal(r.webRequest, 'oxb:probe');
    assert.equal((await engine.request(Op.WebReply, Buffer.from('BRIDGE-REPLY-OK'))).ok, 1);
    await engine.runUntilText(lineStarting('BRIDGE-REPLY-OK'), 300);
    assert.equal((await engine.runSlice()).webStatus & 0xFF, 2, 'the exchange is ready');
});
