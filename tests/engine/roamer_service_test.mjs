// The guest browser's web service: the address rule as a pure check, then the service
// against local HTTP servers on 127.0.0.1. Private and public addresses are reached only
// through the pure check and a fake resolver; the loopback guard makes any other
// connection or lookup throw.
import { refusedByGuard } from './loopback_guard.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const engineDir = process.env.OXB_ENGINE_DIR;
assert.ok(engineDir && fs.existsSync(path.join(engineDir, 'roamer-service.mjs')), 'OXB_ENGINE_DIR must name the built engine folder');
const servicePath = path.join(engineDir, 'roamer-service.mjs');
const guardPath = fileURLToPath(new URL('./loopback_guard.mjs', import.meta.url));
const { serveRequest, messages, MAX_REDIRECTS } = await import(pathToFileURL(servicePath).href);
const { isPublicAddress } = await import(pathToFileURL(path.join(engineDir, 'roamer_address.mjs')).href);
const { makeErrorPage, PAGE_LIMIT_BYTES } = await import(pathToFileURL(path.join(engineDir, 'roamer_page.mjs')).href);

// A page's title and lines.
function readPage(bytes) {
    assert.deepEqual([...bytes.subarray(0, 7)], [0x52, 0x4d, 0x31, 0, 1, 0, 0], 'page header');
    assert.deepEqual([...bytes.subarray(-2)], [0, 0], 'page end');
    const texts = bytes.subarray(7, -2).toString('latin1').split('\0');
    assert.equal(texts.pop(), '', 'every text ends with a NUL');
    for (const text of texts) assert.match(text, /^[\x20-\x7e]*$/);
    return { title: texts[0], lines: texts.slice(1) };
}

// A local server on 127.0.0.1 whose handler the test gives; counts connections.
async function localServer(handler) {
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

const noLookups = () => Promise.reject(new Error('no lookups in this test'));

test('the address rule refuses every non-public address in any spelling', () => {
    const refused = [
        '127.0.0.1', '127.255.255.254', '10.0.0.1', '10.255.255.255', '172.16.0.1', '172.31.255.255',
        '192.168.1.1', '169.254.169.254', '100.64.0.1', '100.127.255.255', '224.0.0.1', '239.255.255.250',
        '255.255.255.255', '0.0.0.0', '0.1.2.3', '::', '::1', '[::1]', 'fc00::1', 'fd12:3456::1', 'fe80::1',
        'fe80::1%eth0', 'febf::1', 'ff02::1', '::ffff:127.0.0.1', '[::ffff:127.0.0.1]', '::ffff:7f00:1',
        '::ffff:10.0.0.1', '::ffff:192.168.0.1', '::127.0.0.1', '64:ff9b::a00:1', '2002:c0a8:101::1',
        '127.1', '2130706433', '0x7f.1', '0x7f000001', '0177.0.0.1', '017700000001', '10.1', '3232235777',
        'localhost', 'example', '', '1.2.3.4.5', '256.0.0.1', ':::1', '1::2::3',
    ];
    const allowed = ['8.8.8.8', '1.1.1.1', '93.184.216.34', '172.15.255.255', '172.32.0.1', '100.63.255.255',
        '100.128.0.1', '169.253.0.1', '11.0.0.1', '223.255.255.255', '2606:4700:4700::1111', '2a00:1450::1',
        '::ffff:8.8.8.8', '134744072', '0x8.8.8.8'];
    for (const address of refused) assert.equal(isPublicAddress(address), false, `${address} must be refused`);
    for (const address of allowed) assert.equal(isPublicAddress(address), true, `${address} must be allowed`);
});

test('a page from the allowed local server', async () => {
    const server = await localServer((request, response) => {
        response.setHeader('Content-Type', 'text/html; charset=utf-8');
        response.end('<html><head><title>Caf&eacute; &amp; Co</title><style>p{}</style></head><body>' +
            '<h1>Menu</h1><p>Tea and <a href="/more?x=1">more</a></p><script>ignored()</script></body></html>');
    });
    try {
        const answer = await serveRequest(server.url('/'), { testPort: server.port, resolve: noLookups });
        const page = readPage(answer);
        assert.equal(page.title, 'Cafe & Co');
        assert.ok(page.lines.includes('Menu'), page.lines.join('|'));
        assert.ok(page.lines.includes('Tea and more [1]'), page.lines.join('|'));
        assert.ok(page.lines.includes(`[1] ${server.url('/more?x=1')}`), page.lines.join('|'));
        assert.ok(!page.lines.join(' ').includes('ignored'));
        assert.deepEqual(server.seen.requests, ['/']);
    } finally {
        await server.close();
    }
});

test('redirects: five are followed, a sixth is refused', async () => {
    const server = await localServer((request, response) => {
        const hop = Number(request.url.slice(1));
        if (hop > 0) {
            response.writeHead(302, { Location: `/${hop - 1}` });
            response.end();
        } else {
            response.setHeader('Content-Type', 'text/plain');
            response.end('arrived');
        }
    });
    try {
        const options = { testPort: server.port, resolve: noLookups };
        assert.deepEqual(readPage(await serveRequest(server.url(`/${MAX_REDIRECTS}`), options)).lines, ['arrived']);
        assert.deepEqual(await serveRequest(server.url(`/${MAX_REDIRECTS + 1}`), options), makeErrorPage(messages.redirects));
        assert.equal(server.seen.requests.filter((url) => url === '/0').length, 1, 'the sixth redirect is not followed');
    } finally {
        await server.close();
    }
});

test('a server slower than the time limit gives the time-out page', async () => {
    const server = await localServer(() => {});
    try {
        const answer = await serveRequest(server.url('/slow'), { testPort: server.port, resolve: noLookups, timeLimitMs: 300 });
        assert.deepEqual(answer, makeErrorPage(messages.timeout));
    } finally {
        await server.close();
    }
});

test('a 10 MB body is cut at the cap: a page is cut to its limit, a download refused', async () => {
    const block = Buffer.alloc(64 * 1024, 'word ');
    const server = await localServer((request, response) => {
        response.setHeader('Content-Type', 'text/plain');
        let sent = 0;
        const more = () => {
            while (sent < 10 * 1024 * 1024) {
                sent += block.length;
                if (!response.write(block)) return response.once('drain', more);
            }
            response.end();
        };
        response.on('close', () => (sent = Infinity));
        more();
    });
    try {
        const options = { testPort: server.port, resolve: noLookups };
        const page = await serveRequest(server.url('/big'), options);
        assert.ok(page.length <= PAGE_LIMIT_BYTES, `${page.length} bytes`);
        assert.equal(readPage(page).lines.at(-1), '[The rest of the page did not fit.]');
        assert.deepEqual(await serveRequest(`!GET!0!${server.url('/big')}`, options), makeErrorPage(messages.tooLarge));
    } finally {
        await server.close();
    }
});

test('a download is one frame whose payload is the file, byte for byte', async () => {
    const file = crypto.randomBytes(100000);
    const server = await localServer((request, response) => {
        response.setHeader('Content-Type', 'application/zip');
        response.end(file);
    });
    try {
        const frame = await serveRequest(`!GET!0!${server.url('/f.zip')}`, { testPort: server.port, resolve: noLookups });
        assert.equal(frame.subarray(0, 4).toString('latin1'), 'NF2\0');
        assert.equal(frame.readUInt32LE(6), file.length);
        assert.equal(frame.length, 16 + file.length);
        assert.ok(frame.subarray(16).equals(file));
    } finally {
        await server.close();
    }
});

test('without the switch, loopback and private targets are refused before any connection', async () => {
    const server = await localServer((request, response) => response.end('must not be reached'));
    const resolver = { 'loop.test': '127.0.0.1', 'private.test': '10.0.0.7', 'linklocal.test': '169.254.169.254', 'v6.test': 'fd00::1' };
    const lookups = [];
    const resolve = async (name) => {
        lookups.push(name);
        if (!(name in resolver)) throw new Error('unknown');
        const address = resolver[name];
        return [{ address, family: address.includes(':') ? 6 : 4 }];
    };
    const p = server.port;
    const targets = [
        [`http://127.0.0.1:${p}/`, messages.notPublic], [`http://localhost:${p}/`, messages.notPublic],
        [`http://[::1]:${p}/`, messages.notPublic], [`http://127.1:${p}/`, messages.notPublic],
        [`http://[::ffff:127.0.0.1]:${p}/`, messages.notPublic], [`http://2130706433:${p}/`, messages.notPublic],
        [`http://0x7f.1:${p}/`, messages.notPublic], [`http://loop.test:${p}/`, messages.notPublic],
        [`http://private.test:${p}/`, messages.notPublic], [`http://linklocal.test/`, messages.notPublic],
        [`http://v6.test/`, messages.notPublic], [`127.0.0.1:${p}/`, messages.notPublic],
        [`!GET!0!http://127.0.0.1:${p}/`, messages.notPublic], [`file:///etc/passwd`, messages.scheme],
        [`ftp://127.0.0.1:${p}/`, messages.scheme], [`http://10.1.2.3/`, messages.notPublic],
        [`https://192.168.0.1/`, messages.notPublic],
    ];
    try {
        for (const [request, message] of targets)
            assert.deepEqual(readPage(await serveRequest(request, { resolve })), readPage(makeErrorPage(message)), request);
        assert.equal(server.seen.connections, 0);
        assert.deepEqual(lookups.sort(), ['linklocal.test', 'loop.test', 'private.test', 'v6.test']);
        assert.deepEqual(refusedByGuard, []);
    } finally {
        await server.close();
    }
});

test('a redirect away from the allowed server is refused before any connection', async () => {
    const other = await localServer((request, response) => response.end('must not be reached'));
    const targets = [`http://127.0.0.1:${other.port}/`, 'http://private.test/', 'http://[::1]/', 'file:///etc/passwd'];
    const allowed = await localServer((request, response) => {
        response.writeHead(301, { Location: targets[Number(request.url.slice(1))] });
        response.end();
    });
    const resolve = async () => [{ address: '192.168.7.7', family: 4 }];
    try {
        for (let i = 0; i < targets.length; ++i) {
            const answer = await serveRequest(allowed.url(`/${i}`), { testPort: allowed.port, resolve });
            const message = targets[i].startsWith('file:') ? messages.scheme : messages.notPublic;
            assert.deepEqual(answer, makeErrorPage(message), targets[i]);
        }
        assert.equal(other.seen.connections, 0);
        assert.equal(allowed.seen.requests.length, targets.length);
        assert.deepEqual(refusedByGuard, []);
    } finally {
        await Promise.all([other.close(), allowed.close()]);
    }
});

// The service as the bridge runs it: request on standard input, answer on standard output.
function runService(input, environment) {
    return new Promise((resolve, reject) => {
        const child = spawn(process.execPath, ['--no-warnings', '--import', pathToFileURL(guardPath).href, servicePath], {
            cwd: engineDir,
            env: { PATH: process.env.PATH, ...environment },
            stdio: ['pipe', 'pipe', 'ignore'],
        });
        const chunks = [];
        child.stdout.on('data', (chunk) => chunks.push(chunk));
        child.on('error', reject);
        child.on('close', (code) => resolve({ code, output: Buffer.concat(chunks) }));
        child.stdin.end(input);
    });
}

test('the service process reads its request from standard input and writes one answer', async () => {
    const server = await localServer((request, response) => {
        response.setHeader('Content-Type', 'text/plain');
        response.end('hello from the host');
    });
    try {
        const switchOn = { OXBRIN_ROAMER_TEST_PORT: String(server.port) };
        const page = await runService(server.url('/hello'), switchOn);
        assert.equal(page.code, 0);
        assert.deepEqual(readPage(page.output).lines, ['hello from the host']);
        const refused = await runService(server.url('/hello'), {});
        assert.deepEqual(refused.output, makeErrorPage(messages.notPublic));
        const tooLong = await runService(`http://127.0.0.1:${server.port}/${'a'.repeat(1024)}`, switchOn);
        assert.deepEqual(tooLong.output, makeErrorPage(messages.badRequest));
        assert.equal(server.seen.requests.length, 1);
    } finally {
        await server.close();
    }
});
