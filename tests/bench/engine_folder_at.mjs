// An engine folder as it was at another commit, for benchmarks that compare two builds in
// one run: a copy of a built engine folder (v86, BIOS, node) with that commit's modules and
// its resident handlers assembled again. Needs git and nasm.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

export function engineFolderAt(engineDir, commit, sourceDir) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oxb-engine-at-'));
    fs.cpSync(engineDir, dir, { recursive: true });
    for (const name of fs.readdirSync(dir)) if (/\.(mjs|bin)$/.test(name)) fs.rmSync(path.join(dir, name));
    const git = (...args) => execFileSync('git', ['-C', sourceDir, ...args], { maxBuffer: 64 * 1024 * 1024 });
    for (const file of git('ls-tree', '--name-only', commit, 'engine/').toString().split('\n').filter(Boolean)) {
        const name = path.basename(file);
        if (name.endsWith('.mjs')) fs.writeFileSync(path.join(dir, name), git('show', `${commit}:${file}`));
        if (name.endsWith('.asm')) {
            const source = path.join(dir, name);
            fs.writeFileSync(source, git('show', `${commit}:${file}`));
            execFileSync('nasm', ['-f', 'bin', '-o', path.join(dir, name.replace('.asm', '.bin').replaceAll('_', '-')), source]);
            fs.rmSync(source);
        }
    }
    return dir;
}
