// Host milliseconds to turn large HTML pages into the guest browser's page format
// (htmlToLines and makePage of engine/roamer_page.mjs), median of RUNS runs: a 2 MB page
// with 10,000 links, and 1 MB pages of 5,000 unclosed <script> elements and of 5,000
// <script tags that never end. With a commit, that commit's module runs first in the
// same process (one run each: an old conversion can take minutes).
// Usage: node tests/bench/roamer_page_bench.mjs [RUNS] [COMMIT]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';

const runs = Number(process.argv[2] || 5);
const commit = process.argv[3] || '';
const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// `count` copies of `make(i)`, each padded with words to `unit` bytes.
function page(count, unit, make) {
    const parts = ['<html><head><title>Bench</title></head><body>'];
    for (let i = 0; i < count; ++i) {
        const piece = make(i);
        parts.push(piece, ' word'.repeat(Math.max(0, unit - piece.length) / 5), '\n');
    }
    parts.push('</body></html>');
    return parts.join('');
}

const pages = [
    ['2 MB, 10,000 links', page(10000, 200, (i) => `<p>Item ${i}: <a href="/item/${i}?x=1">link number ${i}</a>`)],
    ['1 MB, 5,000 unclosed <script>', page(5000, 200, (i) => `<script>var v${i} = ${i};`)],
    ['1 MB, 5,000 <script without >', page(5000, 200, (i) => `<script data-n="${i}"`)],
];

async function loadModule(source) {
    return import(pathToFileURL(source).href);
}

function measure(module, html, count) {
    const times = [];
    let bytes = 0;
    for (let i = 0; i < count; ++i) {
        const start = process.hrtime.bigint();
        const { title, lines } = module.htmlToLines(html, 'http://bench.test/');
        bytes = module.makePage(title, lines).length;
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    times.sort((a, b) => a - b);
    return { ms: times[times.length >> 1], bytes };
}

const modules = [];
if (commit) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-roamer-bench-'));
    const file = path.join(dir, 'roamer_page.mjs');
    fs.writeFileSync(file, execFileSync('git', ['-C', sourceDir, 'show', `${commit}:engine/roamer_page.mjs`]));
    modules.push([`old (${commit})`, await loadModule(file), 1]);
}
modules.push(['new', await loadModule(path.join(sourceDir, 'engine', 'roamer_page.mjs')), runs]);

for (const [name, html] of pages) {
    for (const [label, module, count] of modules) {
        const { ms, bytes } = measure(module, html, count);
        console.log(`${name} (${(html.length / 1e6).toFixed(2)} MB): ${label} ${ms.toFixed(1)} ms, page ${bytes} bytes`);
    }
}
