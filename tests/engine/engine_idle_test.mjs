// A guest that only waits for a key costs few instructions; one that works between its
// keyboard polls keeps its full speed, and one that counts down in memory between them
// takes its own time; a key typed while the guest waits is seen in the same slice. Runs
// the engine in this process to count its instructions, on the profile OXB_ENGINE_MODEL
// (80486 when unset): the engine's clock takes over the process, one profile per run.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { inProcessSession } from './engine_in_process.mjs';
import { promptShown, scanCodeFor } from './engine_client.mjs';

const binaryDir = process.env.OXB_BINARY_DIR || '';
const floppySource = path.join(process.env.OXB_TESTDATA_DIR || '', 'guest', 'freedos-boot-1440k.img');
const haveGuest = fs.existsSync(floppySource);
if (!haveGuest && process.env.CI === 'true') throw new Error(`shared test data not found at ${floppySource}; required in CI`);
const guest = haveGuest ? {} : { skip: 'shared test data not found (set OXB_TESTDATA_DIR)' };
const MODEL = Number(process.env.OXB_ENGINE_MODEL || 80486);
const PROGRAMS = ['pollwork', 'keycount', 'keydelay'];
const MARK_PORT = 0x2EF;                 // the test programs' start and end marks
const IDLE_SLICE_MOST_INSTRUCTIONS = 4000;
const SETTLE_SLICES = 60;
const MEASURED_SLICES = 60;

// FreeDOS booted once (the engine's virtual clock takes over this process's timers)
// from a scratch floppy that also holds the test programs, left at its prompt.
let booted = null;
function atPrompt() {
    booted ??= (async () => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-idle-'));
        after(() => fs.rmSync(dir, { recursive: true, force: true }));
        const image = path.join(dir, 'a.img');
        fs.copyFileSync(floppySource, image);
        fs.chmodSync(image, 0o644);
        for (const name of PROGRAMS) {
            execFileSync('mcopy', ['-i', image, path.join(binaryDir, 'testasm', `${name}.bin`), `::${name.toUpperCase()}.COM`],
                { env: { ...process.env, MTOOLS_SKIP_CHECK: '1' } });
        }
        const engine = await inProcessSession(MODEL);
        after(() => engine.destroy());
        assert.equal(await engine.mount(0, image), true);
        assert.ok(await engine.runUntilText(promptShown('A:\\>')), `no prompt; screen:\n${engine.text}`);
        return engine;
    })();
    return booted.then(async (engine) => {
        for (let i = 0; i < SETTLE_SLICES; i++) await engine.slice();
        return engine;
    });
}

async function type(engine, text) {
    for (const ch of text) {
        const { code, shift } = scanCodeFor(ch);
        if (shift) await engine.key(0x2A);
        await engine.key(code);
        await engine.slice();
        await engine.key(code | 0x80);
        if (shift) await engine.key(0xAA);
        await engine.slice();
    }
}

const lastLine = (text) => text.split('\n').map((l) => l.trimEnd()).filter((l) => l).pop() || '';

// The timer tick's handler and the polls before each wait cost about the same number of
// instructions on every profile, so the slower the profile, the larger their share.
test('the idle DOS prompt runs a small part of the instructions of a busy slice', guest, async () => {
    const engine = await atPrompt();
    const idle = await engine.meanInstructions(MEASURED_SLICES);
    const most = Math.max(engine.fullRateInstructions() / 20, IDLE_SLICE_MOST_INSTRUCTIONS);
    assert.ok(idle < most, `${idle} instructions per idle slice of ${engine.fullRateInstructions()}`);
});

test('a key typed at the idle prompt is echoed in the slice it was typed in, and so is the next', guest, async () => {
    const engine = await atPrompt();
    for (const letter of ['x', 'y']) {
        await engine.key(scanCodeFor(letter).code);
        await engine.slice();
        await engine.key(scanCodeFor(letter).code | 0x80);
        assert.ok(lastLine(engine.text).endsWith(letter), `after ${letter}: ${lastLine(engine.text)}`);
        for (let i = 0; i < SETTLE_SLICES; i++) await engine.slice();
    }
    assert.equal(lastLine(engine.text), 'A:\\>xy');
    await type(engine, '\r');
    assert.ok(await engine.runUntilText(promptShown('A:\\>'), 120));
});

// Video and port accesses take emulated time of their own, so only the programs that
// do neither must run at the full instruction rate; none of them may be held.
test('a program that works between keyboard polls is never held and keeps its speed, then ends on a key', guest, async () => {
    const engine = await atPrompt();
    for (const { work, fullRate } of [
        { work: 'V', fullRate: false }, { work: 'P', fullRate: false }, { work: 'C', fullRate: true }, { work: 'R', fullRate: true },
    ]) {
        await type(engine, `POLLWORK ${work}\r`);
        for (let i = 0; i < 10; i++) await engine.slice();
        const waits = engine.idleWaits();
        const busy = await engine.meanInstructions(MEASURED_SLICES);
        assert.equal(engine.idleWaits(), waits, `work ${work} was held`);
        if (fullRate) assert.ok(busy > 0.9 * engine.fullRateInstructions(), `work ${work}: ${busy} instructions per slice of ${engine.fullRateInstructions()}`);
        await type(engine, ' ');
        assert.ok(await engine.runUntilText(promptShown('A:\\>'), 120), `work ${work} did not end; screen:\n${engine.text}`);
    }
});

// Guest milliseconds from a program's start mark to its end mark, and the times the gate
// let the guest wait meanwhile.
async function timed(engine, command) {
    const marks = engine.marks(MARK_PORT);
    await type(engine, `${command}\r`);
    for (let i = 0; i < 3600 && marks.length < 2; i++) await engine.slice();
    assert.equal(marks.length, 2, `${command} did not end; screen:\n${engine.text}`);
    assert.ok(await engine.runUntilText(promptShown('A:\\>'), 120), `no prompt after ${command}`);
    return { ms: marks[1].ms - marks[0].ms, waits: marks[1].waits - marks[0].waits };
}

// "Press a key or wait": a countdown in the program's data segment between polls with the
// same registers (KEYCOUNT), and a Pascal-style Delay(1) loop counting in a local variable
// on its stack (KEYDELAY: 1 ms of the 80286, within the gate's poll distance).
test('a program that counts down in memory between keyboard polls takes its own time, gate or not', guest, async () => {
    const engine = await atPrompt();
    const faults = [];
    for (const program of ['KEYCOUNT', 'KEYDELAY']) {
        engine.setIdleGate(false);
        const without = await timed(engine, program);
        engine.setIdleGate(true);
        const gated = await timed(engine, program);
        const times = `${gated.ms.toFixed(1)} ms with the gate, ${without.ms.toFixed(1)} ms without`;
        if (gated.waits !== 0) faults.push(`${program} was held ${gated.waits} times (${times})`);
        else if (Math.abs(gated.ms - without.ms) > 0.05 * without.ms) faults.push(`${program}: ${times}`);
    }
    assert.deepEqual(faults, []);
});
