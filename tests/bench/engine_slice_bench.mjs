// Host milliseconds per 1/60 s slice (800 samples) of the processor engine, for each
// profile: at the FreeDOS prompt and in a CPU-bound loop, median and 99th percentile.
// With a commit, the engine as it was there runs beside this build's in the same run,
// and the ratios old / new are printed.
// Usage: node tests/bench/engine_slice_bench.mjs BUILD_DIR [SLICES] [COMMIT]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { EngineClient, Op, mountPayload, promptShown } from '../engine/engine_client.mjs';
import { engineFolderAt } from './engine_folder_at.mjs';

const buildDir = path.resolve(process.argv[2] || 'build/native');
const slices = Number(process.argv[3] || 600);
const commit = process.argv[4] || '';
const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const floppy = path.resolve(process.env.OXB_TESTDATA_DIR || '../shared/testdata', 'guest', 'freedos-boot-1440k.img');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-bench-'));
const engines = [['new', path.join(buildDir, 'engine')]];
if (commit) engines.unshift([`old (${commit})`, engineFolderAt(path.join(buildDir, 'engine'), commit, sourceDir)]);

function stats(ms) {
    const s = [...ms].sort((a, b) => a - b);
    return { median: s[s.length >> 1], p99: s[Math.floor(s.length * 0.99)] };
}

async function measure(engine) {
    const times = [];
    for (let i = 0; i < slices; i++) {
        const start = process.hrtime.bigint();
        await engine.runSlice(800);
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    return stats(times);
}

// Median and p99 at the prompt and in the busy loop for one engine folder and profile.
async function run(engineDir, model) {
    const image = path.join(dir, `a${model}.img`);
    fs.copyFileSync(floppy, image);
    fs.chmodSync(image, 0o644);
    execFileSync('mcopy', ['-i', image, path.join(buildDir, 'testasm', 'busyloop.bin'), '::BUSY.COM'], { env: { ...process.env, MTOOLS_SKIP_CHECK: '1' } });
    const engine = new EngineClient(engineDir, model);
    await engine.response();
    await engine.request(Op.Mount, mountPayload(0, true, image));
    await engine.runUntilText(promptShown('A:\\>'), 6000);
    for (let i = 0; i < 60; i++) await engine.runSlice(800);
    const prompt = await measure(engine);
    await engine.type('BUSY\r');
    for (let i = 0; i < 60; i++) await engine.runSlice(800);
    const busy = await measure(engine);
    engine.kill();
    return { prompt, busy };
}

const f = (ms) => `${ms.toFixed(2).padStart(6)} ms`;
for (const model of [80286, 80386, 80486]) {
    const results = [];
    for (const [name, engineDir] of engines) {
        const r = await run(engineDir, model);
        results.push(r);
        for (const where of ['prompt', 'busy']) {
            console.log(`${model} ${name.padEnd(16)} ${where.padEnd(6)} median ${f(r[where].median)}, p99 ${f(r[where].p99)}`);
        }
    }
    if (results.length === 2) {
        for (const where of ['prompt', 'busy']) {
            const [old, now] = results.map((r) => r[where]);
            console.log(`${model} old / new        ${where.padEnd(6)} median ${(old.median / now.median).toFixed(1)}x, p99 ${(old.p99 / now.p99).toFixed(1)}x`);
        }
    }
}
for (const [name, engineDir] of engines) if (name !== 'new') fs.rmSync(engineDir, { recursive: true, force: true });
fs.rmSync(dir, { recursive: true, force: true });
