// What the web service's tests share: the built modules, a reader of the page format and
// local HTTP servers on 127.0.0.1. Importing it installs the loopback guard.
import { refusedByGuard } from './loopback_guard.mjs';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export { refusedByGuard };

export const engineDir = process.env.OXB_ENGINE_DIR;
assert.ok(engineDir && fs.existsSync(path.join(engineDir, 'roamer-service.mjs')), 'OXB_ENGINE_DIR must name the built engine folder');
export const servicePath = path.join(engineDir, 'roamer-service.mjs');
const load = (name) => import(pathToFileURL(path.join(engineDir, name)).href);
export const service = await load('roamer-service.mjs');
export const address = await load('roamer_address.mjs');
export const page = await load('roamer_page.mjs');

// A page's title and lines.
export function readPage(bytes) {
    assert.deepEqual([...bytes.subarray(0, 7)], [0x52, 0x4d, 0x31, 0, 1, 0, 0], 'page header');
    assert.deepEqual([...bytes.subarray(-2)], [0, 0], 'page end');
    const texts = bytes.subarray(7, -2).toString('latin1').split('\0');
    assert.equal(texts.pop(), '', 'every text ends with a NUL');
    for (const text of texts) assert.match(text, /^[\x20-\x7e]*$/);
    return { title: texts[0], lines: texts.slice(1) };
}

// A local server on 127.0.0.1 whose handler the test gives; counts connections.
export async function localServer(handler) {
    const server = http.createServer(handler);
    const seen = { connections: 0, requests: [] };
    server.on('connection', () => ++seen.connections);
    server.on('request', (request) => seen.requests.push(request.url));
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const port = server.address().port;
    return {
        port,
        seen,
        url: (pathname) => `http://127.0.0.1:${port}${pathname}`,
        close: () => {
            server.closeAllConnections();
            return new Promise((resolve) => server.close(resolve));
        },
    };
}

export const noLookups = () => Promise.reject(new Error('no lookups in this test'));
