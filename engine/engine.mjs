// The processor engine: a v86 machine behind a request/response protocol on standard
// input and output. Command line: engine.mjs MODEL ASSETS_FOLDER. Diagnostics go to
// standard error only.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { installVirtualClock } from './virtual_clock.mjs';
import { installImageData } from './display.mjs';
import { profileFor } from './profiles.mjs';
import { Op, writeAll, encodeResponse } from './protocol.mjs';
import { RequestReader } from './request_reader.mjs';
import { loadHandlerCode } from './resident_handlers.mjs';

const engineDir = path.dirname(fileURLToPath(import.meta.url));
const STDOUT = 1;

function log(message) { process.stderr.write(`engine: ${message}\n`); }

// Standard output carries only responses.
console.log = console.info = console.debug = console.warn = (...args) => console.error(...args);

// The guest's clock starts at the host's local time, unless a fixed start is given
// (milliseconds since 1970) so that runs can be repeated exactly.
function startDateMs() {
    const fixed = Number(process.env.OXBRIN_ENGINE_START_TIME);
    if (Number.isFinite(fixed) && process.env.OXBRIN_ENGINE_START_TIME) return fixed;
    const now = new Date();
    return now.getTime() - now.getTimezoneOffset() * 60000;
}

function residentCode(engineDir) {
    return { writeGuard: loadHandlerCode(engineDir, 'write-guard.bin'), idleGate: loadHandlerCode(engineDir, 'idle-gate.bin') };
}

async function main() {
    const model = Number(process.argv[2]);
    const profile = profileFor(model);
    if (!profile) {
        log(`unknown processor model ${process.argv[2]}`);
        return 2;
    }
    const clock = installVirtualClock(startDateMs());
    installImageData();
    const { V86 } = await import(pathToFileURL(path.join(engineDir, 'v86', 'libv86.mjs')).href);
    const wasmModule = await WebAssembly.compile(fs.readFileSync(path.join(engineDir, 'v86', 'v86.wasm')));
    const readBytes = (name) => { const b = fs.readFileSync(path.join(engineDir, 'bios', name)); return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength); };
    const { EngineSession } = await import('./engine_session.mjs');
    const session = new EngineSession({ V86, wasmModule, bios: readBytes('bios.bin'), vgaBios: readBytes('vgabios-stdvga.bin'), residentCode: residentCode(engineDir), profile, clock });

    const send = (result) => {
        const { fields, blocks } = session.response(result);
        writeAll(STDOUT, encodeResponse(fields, blocks));
    };
    send({ ok: true });

    // Requests are answered in order; between them, and while none comes, dirty disks
    // are written back when due.
    const requests = new RequestReader();
    for (;;) {
        const request = await requests.next(session.msUntilFlushDue());
        session.flushDue();
        if (!request) continue;
        if (request.end) break;
        if (request.refused !== undefined) {
            log(`request ${request.op}: payload of ${request.refused} bytes refused`);
            send({ ok: false });
            continue;
        }
        let result;
        try {
            result = await session.handle(request.op, request.payload);
        } catch (error) {
            log(`request ${request.op} failed: ${error.stack || error}`);
            result = { ok: false };
        }
        send(result);
        if (request.op === Op.Quit) return result.ok ? 0 : 1;
    }
    // End of input: keep what the guest wrote.
    return session.flushAll() ? 0 : 1;
}

main().then((code) => process.exit(code), (error) => {
    log(`fatal: ${error.stack || error}`);
    process.exit(1);
});

