// The speaker's samples do not depend on how the run is cut into slices, a tone that
// stops fades out through the filter instead of ending at once, and silence is exact zeros.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const { Speaker, SAMPLE_RATE_HZ } = await import(pathToFileURL(path.join(process.env.OXB_ENGINE_DIR, 'speaker.mjs')).href);
const MS_PER_SAMPLE = 1000 / SAMPLE_RATE_HZ;
const TOTAL_SAMPLES = 14400;

// 440 Hz on channel 2 from 20 ms, speaker off at 80 ms, a second short tone from 150 ms.
const WRITES = [
    [20, 0x43, 0xB6], [20, 0x42, 2712 & 0xFF], [20, 0x42, 2712 >> 8], [20.5, 0x61, 0x03],
    [80, 0x61, 0x00], [150, 0x61, 0x03], [160.25, 0x61, 0x00],
];

// Renders TOTAL_SAMPLES in slices of the given sizes (repeated), each slice's writes
// handed over before it is rendered, as the engine does.
function render(sliceSizes) {
    const speaker = new Speaker();
    const out = new Int16Array(TOTAL_SAMPLES);
    let w = 0;
    for (let done = 0, k = 0; done < TOTAL_SAMPLES; k++) {
        const count = Math.min(sliceSizes[k % sliceSizes.length], TOTAL_SAMPLES - done);
        const endMs = (done + count) * MS_PER_SAMPLE;
        while (w < WRITES.length && WRITES[w][0] < endMs) speaker.write(...WRITES[w++]);
        speaker.render(out.subarray(done, done + count), done * MS_PER_SAMPLE);
        done += count;
    }
    return out;
}

test('the samples are the same however the run is cut into slices', () => {
    const whole = render([TOTAL_SAMPLES]);
    assert.ok(whole.some((s) => s !== 0), 'the tone is heard');
    for (const sizes of [[800], [1], [333, 7], [0, 800, 0, 2]]) {
        assert.deepEqual(render(sizes), whole, `slices of ${sizes.join(', ')}`);
    }
});

test('a tone that stops fades out, then the speaker is exactly silent', () => {
    const samples = render([800]);
    const stop = Math.round(80 / MS_PER_SAMPLE);      // the first sample after the speaker goes off
    const nextTone = Math.round(150 / MS_PER_SAMPLE);
    assert.notEqual(samples[stop + 1], 0, 'the filter still moves just after the stop');
    const fadeEnd = samples.subarray(stop, nextTone).findIndex((s) => s === 0) + stop;
    assert.ok(fadeEnd > stop + 1, 'the fade takes some samples');
    for (let i = fadeEnd + 1; i < stop + 800 && i < nextTone; i++) {
        assert.ok(Math.abs(samples[i]) <= Math.abs(samples[i - 1]) + 1, `sample ${i} grows while fading`);
    }
    assert.ok(samples.subarray(nextTone - 800, nextTone).every((s) => s === 0), 'silence before the second tone');
    assert.ok(samples.subarray(TOTAL_SAMPLES - 800).every((s) => s === 0), 'silence at the end');
});
