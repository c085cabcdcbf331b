// What the engine does with the guest's disk writes: a drive unmounted and mounted again
// while DOS runs is the disk DOS writes from then on, a read-only mount refuses writes
// with DOS's write-protect error, writes reach the image file on their own within
// seconds, and a save that fails is reported. Boots the guest kit's C: and the shared
// FreeDOS floppy; skipped without them (failing under CI=true).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { EngineClient, Op, u32, mountPayload, promptShown } from './engine_client.mjs';
import { floppySource, guest, kitDisk } from './guest_files.mjs';

const engineDir = process.env.OXB_ENGINE_DIR;
const binaryDir = process.env.OXB_BINARY_DIR || '';
const mtoolsEnv = { ...process.env, MTOOLS_SKIP_CHECK: '1' };
const PARTITION = '@@32256';
const OK_DISK_SAVE_FAILED = 2;

assert.ok(engineDir && fs.existsSync(path.join(engineDir, 'engine.mjs')), 'OXB_ENGINE_DIR must name the built engine folder');

function scratch(t) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-disks-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    return dir;
}

function copyOf(source, dir, name) {
    const target = path.join(dir, name);
    fs.copyFileSync(source, target);
    fs.chmodSync(target, 0o644);
    return target;
}

const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
const dosFile = (image, name) => execFileSync('mtype', ['-i', image, `::${name}`], { env: mtoolsEnv }).toString().trim();
const dosFiles = (image) => execFileSync('mdir', ['-b', '-i', image, '::'], { env: mtoolsEnv }).toString();

// The image can no longer be written from the host. Root writes a read-only file all
// the same, so for root the file is moved aside and a folder takes its name.
function blockWrites(image) {
    if (process.getuid && process.getuid() === 0) {
        fs.renameSync(image, `${image}.aside`);
        fs.mkdirSync(image);
        return () => { fs.rmSync(image, { recursive: true, force: true }); if (fs.existsSync(`${image}.aside`)) fs.renameSync(`${image}.aside`, image); };
    }
    fs.chmodSync(image, 0o444);
    return () => { if (fs.existsSync(image)) fs.chmodSync(image, 0o644); };
}

async function started(t, model = 80386) {
    const engine = new EngineClient(engineDir, model);
    t.after(() => engine.kill());
    assert.equal((await engine.response()).ok, 1, 'first response ok');
    return engine;
}

async function mount(engine, drive, writable, image) {
    assert.equal((await engine.request(Op.Mount, mountPayload(drive, writable, image))).ok, 1, `mount ${image}`);
}

// Clears the screen, runs one command line and waits for the prompt after it.
async function run(engine, prompt, command) {
    await engine.type('cls\r');
    await engine.runUntilText(promptShown(prompt));
    await engine.type(`${command}\r`);
    const lines = (text) => text.split('\n').map((l) => l.trimEnd()).filter((l) => l.length > 0);
    await engine.runUntilText((text) => lines(text).length >= 2 && promptShown(prompt)(text));
}

// Waits for DOS's critical-error question, answers Fail, and waits for the prompt.
async function failAfterWriteProtect(engine, prompt) {
    await engine.runUntilText((text) => /write.protect/i.test(text), 600);
    const screen = engine.last.text;
    await engine.type('f');
    await engine.runUntilText(promptShown(prompt), 600);
    return screen;
}

async function bootHardDisk(t, dir, model = 80386) {
    const disk = copyOf(kitDisk, dir, 'c.img');
    const engine = await started(t, model);
    await mount(engine, 2, true, disk);
    await engine.runUntilText(promptShown('C:\\>'));
    return { engine, disk };
}

async function bootFloppy(t, dir) {
    const floppy = copyOf(floppySource, dir, 'a.img');
    const engine = await started(t);
    await mount(engine, 0, true, floppy);
    await engine.runUntilText(promptShown('A:\\>'));
    return { engine, floppy };
}

async function quitAndExit(engine) {
    const quit = await engine.quit();
    const code = await Promise.race([engine.exit, new Promise((resolve) => setTimeout(() => resolve('timeout'), 10000))]);
    return { quit, code };
}

test('C: unmounted and mounted again while DOS runs keeps every later write', guest, async (t) => {
    const dir = scratch(t);
    const { engine, disk } = await bootHardDisk(t, dir);
    assert.equal((await engine.request(Op.Unmount, u32(2))).ok, 1);
    await mount(engine, 2, true, disk);
    await run(engine, 'C:\\>', 'echo DATA>C:\\KEEP.TXT');
    const slice = await engine.runSlice();
    assert.equal(slice.dirtyDrives & 4, 4, 'the remounted C: is dirty after the write');
    const { quit, code } = await quitAndExit(engine);
    assert.equal(quit.ok, 1);
    assert.equal(code, 0);
    assert.equal(dosFile(disk + PARTITION, 'KEEP.TXT'), 'DATA');
});

// The kit's DOS stops in its own critical-error handler after a hard-disk write error,
// so a probe asks INT 13h directly; DOS's own message is checked on the floppy below.
test('a read-only remount of C: answers writes with write-protect and leaves the image as it was', guest, async (t) => {
    const dir = scratch(t);
    const disk = copyOf(kitDisk, dir, 'c.img');
    execFileSync('mcopy', ['-o', '-i', disk + PARTITION, path.join(binaryDir, 'testasm', 'writeprobe.bin'), '::WPROBE.COM'], { env: mtoolsEnv });
    const engine = await started(t);
    await mount(engine, 2, true, disk);
    await engine.runUntilText(promptShown('C:\\>'));
    assert.equal((await engine.request(Op.Unmount, u32(2))).ok, 1);
    const before = sha256(disk);
    await mount(engine, 2, false, disk);
    await engine.type('WPROBE\r');
    await engine.runUntilText((text) => /^WRITE AH=/m.test(text));
    assert.match(engine.last.text, /^WRITE AH=03 CF=1/m);
    const { code } = await quitAndExit(engine);
    assert.equal(code, 0);
    assert.equal(sha256(disk), before, 'C: is byte for byte what it was');
});

test('a floppy remounted in A: keeps later writes; read-only, it refuses them', guest, async (t) => {
    const dir = scratch(t);
    const { engine, floppy } = await bootFloppy(t, dir);
    assert.equal((await engine.request(Op.Unmount, u32(0))).ok, 1);
    await mount(engine, 0, true, floppy);
    await run(engine, 'A:\\>', 'echo DATA>A:\\KEEP.TXT');
    assert.equal((await engine.request(Op.Flush, u32(0))).ok, 1);
    assert.equal(dosFile(floppy, 'KEEP.TXT'), 'DATA');

    assert.equal((await engine.request(Op.Unmount, u32(0))).ok, 1);
    const before = sha256(floppy);
    await mount(engine, 0, false, floppy);
    await engine.type('echo DATA>A:\\RO.TXT\r');
    await failAfterWriteProtect(engine, 'A:\\>');
    const { code } = await quitAndExit(engine);
    assert.equal(code, 0);
    assert.equal(sha256(floppy), before);
});

test('a floppy mounted read-only before the first slice refuses writes with write-protect', guest, async (t) => {
    const dir = scratch(t);
    const floppy = copyOf(floppySource, dir, 'a.img');
    const before = sha256(floppy);
    const engine = await started(t);
    await mount(engine, 0, false, floppy);
    await engine.runUntilText(promptShown('A:\\>'));
    await engine.type('echo X>A:\\W.TXT\r');
    assert.match(await failAfterWriteProtect(engine, 'A:\\>'), /write.protect/i);
    const { code } = await quitAndExit(engine);
    assert.equal(code, 0);
    assert.equal(sha256(floppy), before);
});

// The media store turns write protection on or off by mounting the same file again,
// without a reset, so the guest's last writes may not be on the file yet.
test('a drive remounted read-only right after a guest write reads the new sector, and the file holds it', guest, async (t) => {
    const dir = scratch(t);
    const disk = copyOf(kitDisk, dir, 'c.img');
    const floppy = copyOf(floppySource, dir, 'a.img');
    execFileSync('mcopy', ['-o', '-i', disk + PARTITION, path.join(binaryDir, 'testasm', 'sectorprobe.bin'), '::SPROBE.COM'], { env: mtoolsEnv });
    const engine = await started(t);
    await mount(engine, 0, true, floppy);
    await mount(engine, 2, true, disk);
    await engine.runUntilText(promptShown('C:\\>'));
    for (const { letter, index, image, offset } of [
        { letter: 'A', index: 0, image: floppy, offset: 2879 * 512 },
        { letter: 'C', index: 2, image: disk, offset: 512 },
    ]) {
        const marker = Buffer.from('OXFRESH!');
        const onFile = () => { const b = Buffer.alloc(8); const fd = fs.openSync(image, 'r'); fs.readSync(fd, b, 0, 8, offset); fs.closeSync(fd); return b; };
        assert.notDeepEqual(onFile(), marker, `${letter}: the marker is new`);
        await run(engine, 'C:\\>', `SPROBE W${letter}`);
        assert.match(engine.last.text, /^WRITTEN/m, `${letter}: the write`);
        assert.equal((await engine.runSlice()).dirtyDrives & (1 << index), 1 << index, `${letter}: the write is not on the file yet`);
        await mount(engine, index, false, image);
        await run(engine, 'C:\\>', `SPROBE R${letter}`);
        assert.match(engine.last.text, new RegExp(`^SECTOR ${marker.toString('hex').toUpperCase()}`, 'm'), `${letter}: the guest's view`);
        assert.deepEqual(onFile(), marker, `${letter}: the file`);
    }
    const { code } = await quitAndExit(engine);
    assert.equal(code, 0);
});

test('writes reach the image on their own: a killed engine loses nothing written seconds before', guest, async (t) => {
    const dir = scratch(t);
    const { engine, disk } = await bootHardDisk(t, dir);
    await run(engine, 'C:\\>', 'echo SAVED>C:\\SAVED.TXT');
    assert.equal((await engine.runSlice()).dirtyDrives & 4, 4, 'not yet on the file');
    await new Promise((resolve) => setTimeout(resolve, 6000));
    engine.kill();
    await engine.exit;
    assert.equal(dosFile(disk + PARTITION, 'SAVED.TXT'), 'SAVED');
    execFileSync('fsck.fat', ['-n', partitionFile(disk, dir)]);
});

// The FAT16 partition of a kit disk as a file of its own, for fsck.fat.
function partitionFile(disk, dir) {
    const target = path.join(dir, 'partition.img');
    const bytes = fs.readFileSync(disk);
    fs.writeFileSync(target, bytes.subarray(32256));
    return target;
}

test('a save that fails is reported once, retried, and makes Quit fail with the reason', guest, async (t) => {
    const dir = scratch(t);
    const { engine, disk } = await bootHardDisk(t, dir);
    const allowWrites = blockWrites(disk);
    let restored = false;
    t.after(() => { if (!restored) allowWrites(); });
    await run(engine, 'C:\\>', 'echo LATE>C:\\LATE.TXT');
    // The periodic save fails: one response says so, later ones do not.
    let reports = 0;
    let last = null;
    const until = Date.now() + 15000;
    while (Date.now() < until && reports === 0) {
        last = await engine.runSlice();
        if (last.ok & OK_DISK_SAVE_FAILED) reports++;
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.equal(reports, 1, 'a failed save is reported');
    assert.equal(last.ok & 1, 1, 'the slice itself still succeeded');
    for (let i = 0; i < 5; i++) assert.equal((await engine.runSlice()).ok & OK_DISK_SAVE_FAILED, 0, 'reported once');
    assert.equal(last.dirtyDrives & 4, 4, 'the sectors stay dirty');
    assert.match(engine.stderr, /engine: disk save failed: C: /);

    // Writable again: the retry saves it.
    allowWrites();
    restored = true;
    const saveBy = Date.now() + 15000;
    let clean = false;
    while (Date.now() < saveBy && !clean) {
        clean = ((await engine.runSlice()).dirtyDrives & 4) === 0;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.ok(clean, 'the retry saved C:');
    assert.equal(dosFile(disk + PARTITION, 'LATE.TXT'), 'LATE');

    // Unwritable at Quit: ok 0, a non-zero exit and the reason on standard error.
    await run(engine, 'C:\\>', 'echo LAST>C:\\LAST.TXT');
    const again = blockWrites(disk);
    t.after(again);
    const { quit, code } = await quitAndExit(engine);
    assert.equal(quit.ok, 0);
    assert.notEqual(code, 0);
    assert.match(engine.stderr.split('\n').filter((l) => l).pop(), /^engine: disk save failed: C: /);
});
