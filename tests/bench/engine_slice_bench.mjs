// Host milliseconds per 1/60 s slice (800 samples) of the processor engine, for each
// profile: at the FreeDOS prompt and in a CPU-bound loop. Median and 99th percentile.
// Usage: node tests/bench/engine_slice_bench.mjs BUILD_DIR [SLICES]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { EngineClient, Op, mountPayload, promptShown } from '../engine/engine_client.mjs';

const buildDir = path.resolve(process.argv[2] || 'build/native');
const slices = Number(process.argv[3] || 600);
const floppy = path.resolve(process.env.OXB_TESTDATA_DIR || '../shared/testdata', 'guest', 'freedos-boot-1440k.img');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-bench-'));

function stats(ms) {
    const s = [...ms].sort((a, b) => a - b);
    return `median ${s[s.length >> 1].toFixed(2)} ms, p99 ${s[Math.floor(s.length * 0.99)].toFixed(2)} ms`;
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

for (const model of [80286, 80386, 80486]) {
    const image = path.join(dir, `a${model}.img`);
    fs.copyFileSync(floppy, image);
    fs.chmodSync(image, 0o644);
    execFileSync('mcopy', ['-i', image, path.join(buildDir, 'testasm', 'busyloop.bin'), '::BUSY.COM'], { env: { ...process.env, MTOOLS_SKIP_CHECK: '1' } });
    const engine = new EngineClient(path.join(buildDir, 'engine'), model);
    await engine.response();
    await engine.request(Op.Mount, mountPayload(0, true, image));
    await engine.runUntilText(promptShown('A:\\>'), 6000);
    for (let i = 0; i < 60; i++) await engine.runSlice(800);
    console.log(`${model} at the prompt:    ${await measure(engine)}`);
    await engine.type('BUSY\r');
    for (let i = 0; i < 60; i++) await engine.runSlice(800);
    console.log(`${model} in a busy loop:   ${await measure(engine)}`);
    engine.kill();
}
fs.rmSync(dir, { recursive: true, force: true });
