// The guest browser's web service: the address rule as a pure check, then the service
// against local HTTP servers on 127.0.0.1. Private and public addresses are reached only
// through the pure check and a fake resolver; the loopback guard makes any other
// connection or lookup throw.
import { address, engineDir, localServer, noLookups, page, readPage, refusedByGuard, service, servicePath } from './roamer_test_support.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import os from 'node:os';
import { fileURLToPath, pathToFileURL } from 'node:url';

const guardPath = fileURLToPath(new URL('./loopback_guard.mjs', import.meta.url));
const harnessPath = fileURLToPath(new URL('./roamer_service_harness.mjs', import.meta.url));
const { serveRequest, messages, MAX_REDIRECTS } = service;
const { isPublicAddress, interfaceAddressKeys, SPECIAL_PURPOSE_BLOCKS } = address;
const { htmlToLines, makeErrorPage, makePage, PAGE_LIMIT_BYTES, LINE_CHARS } = page;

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

// One row per block of the rule: its first and last address, both refused; a block that
// embeds an IPv4 address refuses it by that address (the two listed) and allows the third.
const BLOCK_ROWS = [
    ['0.0.0.0/8', '0.0.0.0', '0.255.255.255'],
    ['0.0.0.0/32', '0.0.0.0', '0.0.0.0'],
    ['10.0.0.0/8', '10.0.0.0', '10.255.255.255'],
    ['100.64.0.0/10', '100.64.0.0', '100.127.255.255'],
    ['127.0.0.0/8', '127.0.0.0', '127.255.255.255'],
    ['169.254.0.0/16', '169.254.0.0', '169.254.255.255'],
    ['172.16.0.0/12', '172.16.0.0', '172.31.255.255'],
    ['192.0.0.0/24', '192.0.0.0', '192.0.0.255'],
    ['192.0.0.0/29', '192.0.0.0', '192.0.0.7'],
    ['192.0.0.8/32', '192.0.0.8', '192.0.0.8'],
    ['192.0.0.9/32', '192.0.0.9', '192.0.0.9'],
    ['192.0.0.10/32', '192.0.0.10', '192.0.0.10'],
    ['192.0.0.170/32', '192.0.0.170', '192.0.0.170'],
    ['192.0.0.171/32', '192.0.0.171', '192.0.0.171'],
    ['192.0.2.0/24', '192.0.2.0', '192.0.2.255'],
    ['192.31.196.0/24', '192.31.196.0', '192.31.196.255'],
    ['192.52.193.0/24', '192.52.193.0', '192.52.193.255'],
    ['192.88.99.0/24', '192.88.99.0', '192.88.99.255'],
    ['192.168.0.0/16', '192.168.0.0', '192.168.255.255'],
    ['192.175.48.0/24', '192.175.48.0', '192.175.48.255'],
    ['198.18.0.0/15', '198.18.0.0', '198.19.255.255'],
    ['198.51.100.0/24', '198.51.100.0', '198.51.100.255'],
    ['203.0.113.0/24', '203.0.113.0', '203.0.113.255'],
    ['240.0.0.0/4', '240.0.0.0', '255.255.255.254'],
    ['255.255.255.255/32', '255.255.255.255', '255.255.255.255'],
    ['224.0.0.0/4', '224.0.0.0', '239.255.255.255'],
    ['::1/128', '::1', '0:0:0:0:0:0:0:1'],
    ['::/128', '::', '0:0:0:0:0:0:0:0'],
    ['::ffff:0:0/96', '::ffff:10.0.0.1', '::ffff:7f00:1', '::ffff:8.8.8.8'],
    ['64:ff9b::/96', '64:ff9b::a00:1', '64:ff9b::127.0.0.1', '64:ff9b::808:808'],
    ['64:ff9b:1::/48', '64:ff9b:1::a00:1', '64:ff9b:1:ffff:ffff:ffff:ffff:ffff'],
    ['100::/64', '100::', '100::ffff:ffff:ffff:ffff'],
    ['100:0:0:1::/64', '100:0:0:1::', '100::1:ffff:ffff:ffff:ffff'],
    ['2001::/23', '2001::', '2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2001::/32', '2001::1', '2001:0:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2001:1::1/128', '2001:1::1', '2001:1:0:0:0:0:0:1'],
    ['2001:1::2/128', '2001:1::2', '2001:1:0:0:0:0:0:2'],
    ['2001:1::3/128', '2001:1::3', '2001:1:0:0:0:0:0:3'],
    ['2001:2::/48', '2001:2::', '2001:2:0:ffff:ffff:ffff:ffff:ffff'],
    ['2001:3::/32', '2001:3::', '2001:3:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2001:4:112::/48', '2001:4:112::', '2001:4:112:ffff:ffff:ffff:ffff:ffff'],
    ['2001:10::/28', '2001:10::', '2001:1f:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2001:20::/28', '2001:20::', '2001:2f:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2001:30::/28', '2001:30::', '2001:3f:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2001:db8::/32', '2001:db8::', '2001:db8:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['2002::/16', '2002:a00:1::', '2002:c0a8:101::1', '2002:808:808::1'],
    ['2620:4f:8000::/48', '2620:4f:8000::', '2620:4f:8000:ffff:ffff:ffff:ffff:ffff'],
    ['3fff::/20', '3fff::', '3fff:fff:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['5f00::/16', '5f00::', '5f00:ffff:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['fc00::/7', 'fc00::', 'fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['fe80::/10', 'fe80::', 'febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['::/96', '::2', '::255.255.255.255'],
    ['::ffff:0:0:0/96', '::ffff:0:7f00:1', '::ffff:0:8.8.8.8'],
    ['fec0::/10', 'fec0::', 'feff:ffff:ffff:ffff:ffff:ffff:ffff:ffff'],
    ['ff00::/8', 'ff00::', 'ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff'],
];

test('the address rule: every special-purpose block, one row each', () => {
    assert.deepEqual(BLOCK_ROWS.map(([block]) => block).sort(), SPECIAL_PURPOSE_BLOCKS.map(([block]) => block).sort());
    for (const [block, first, last, allowed] of BLOCK_ROWS) {
        assert.equal(isPublicAddress(first), false, `${first} in ${block}`);
        assert.equal(isPublicAddress(last), false, `${last} in ${block}`);
        if (allowed) assert.equal(isPublicAddress(allowed), true, `${allowed} in ${block}`);
    }
    const justOutside = ['9.255.255.255', '11.0.0.0', '100.63.255.255', '100.128.0.0', '192.0.1.0', '192.0.3.0',
        '198.17.255.255', '198.20.0.0', '223.255.255.255', '64:ff9b:2::1', '100:0:0:2::1', '2001:200::1',
        '2001:db9::1', '3fff:1000::1', '5f01::1', '2620:4f:8001::1', '2606:4700:4700::1111'];
    for (const address of justOutside) assert.equal(isPublicAddress(address), true, `${address} is public`);
});

test("the host's own interface addresses are refused, also embedded in an IPv6 form", async () => {
    const interfaces = Object.values(os.networkInterfaces()).flat();
    const own = (interfaces.find((entry) => !entry.internal) ?? interfaces[0]).address;
    assert.equal(isPublicAddress(own, interfaceAddressKeys(os.networkInterfaces())), false, own);
    const resolve = async () => [{ address: own, family: own.includes(':') ? 6 : 4 }];
    assert.deepEqual(await serveRequest('http://self.test/', { resolve }), makeErrorPage(messages.notPublic));

    // A host with a public address of its own.
    const publicHost = () => ({ eth0: [{ address: '93.184.216.34', family: 'IPv4' }, { address: '2606:2800:220:1::1', family: 'IPv6' }] });
    for (const address of ['93.184.216.34', '::ffff:93.184.216.34', '64:ff9b::5db8:d822', '2002:5db8:d822::1', '2606:2800:220:1:0::1']) {
        const answer = await serveRequest('http://self.test/', { resolve: async () => [{ address, family: 6 }], interfaces: publicHost });
        assert.deepEqual(answer, makeErrorPage(messages.notPublic), address);
        assert.equal(isPublicAddress(address), true, `${address} is public on another host`);
    }
    assert.deepEqual(refusedByGuard, []);
});

test('each checked address is tried in turn until one connects', async () => {
    const server = await localServer((request, response) => {
        response.setHeader('Content-Type', 'text/plain');
        response.end('second address');
    });
    try {
        // Nothing listens on 127.0.0.2: that connection is refused.
        const resolve = async () => [{ address: '127.0.0.2', family: 4 }, { address: '127.0.0.1', family: 4 }];
        const answer = await serveRequest(`http://two.test:${server.port}/`, { testPort: server.port, resolve });
        assert.deepEqual(readPage(answer).lines, ['second address']);
        assert.deepEqual(server.seen.requests, ['/']);
        const none = async () => [{ address: '127.0.0.2', family: 4 }, { address: '127.0.0.3', family: 4 }];
        assert.deepEqual(await serveRequest(`http://two.test:${server.port}/`, { testPort: server.port, resolve: none }), makeErrorPage(messages.failed));
        assert.deepEqual(refusedByGuard, []);
    } finally {
        await server.close();
    }
});

// HTML as a page: [case, html, title, lines] (links against http://h.test/d/).
const PAGE_ROWS = [
    ['entities, hidden elements, a link', '<html><head><title>Caf&eacute; &amp; Co</title><style>p{}</style></head><body><h1>Menu</h1>' +
        '<p>Tea and <a href="/more?x=1">more</a></p><script>ignored()</script></body></html>',
        'Cafe & Co', ['Menu', '', 'Tea and more [1]', '', '', 'Links:', '[1] http://h.test/more?x=1']],
    ['no title: the host', '<!DOCTYPE html><p>Hello</p>', 'h.test', ['Hello', '']],
    ['title transliterated, then cut', `<title>${'\uFB03'.repeat(40)}</title>x`, 'ffi'.repeat(26), ['x']],
    ['title of wide letters cut to one line', `<title>${'\uFDFA'.repeat(10)}</title>x`, null, ['x']],
    ['image with ALT text', '<p>A <img src="a.png" alt="red  &amp; blue"> car</p>', 'h.test', ['A red & blue car', '']],
    ['linked image with ALT text', '<a href="b"><img src="b.png" alt="Home"></a>', 'h.test', ['Home [1]', '', 'Links:', '[1] http://h.test/d/b']],
    ['linked image without ALT text', 'Go <a href="b"><img src="b.png"></a>', 'h.test', ['Go [image] [1]', '', 'Links:', '[1] http://h.test/d/b']],
    ['linked image with empty ALT text', '<a href="b"><img alt=""></a>', 'h.test', ['[image] [1]', '', 'Links:', '[1] http://h.test/d/b']],
    ['unlinked image without ALT text', '<p>a<img src="x.png">b</p>', 'h.test', ['ab', '']],
    ['link of text and an image without ALT text', '<a href="b"><img src="x.png">Next</a>', 'h.test', ['Next [1]', '', 'Links:', '[1] http://h.test/d/b']],
    ['unclosed script and comment', '<p>one</p><script>two<p>three<!-- four', 'h.test', ['one', 'two', 'three']],
    ['unclosed link', 'see <a href="/x">rest of <b>page</b>', 'h.test', ['see rest of page [1]', '', 'Links:', '[1] http://h.test/x']],
];

test('the page format: HTML as title and lines', () => {
    for (const [name, html, title, lines] of PAGE_ROWS) {
        const converted = htmlToLines(html, 'http://h.test/d/');
        const shown = readPage(makePage(converted.title || 'h.test', converted.lines));
        if (title !== null) assert.equal(shown.title, title, name);
        assert.ok(shown.title.length <= LINE_CHARS, `${name}: title of ${shown.title.length} characters`);
        assert.deepEqual(shown.lines, lines, name);
    }
});

test('large pages arrive: 10,000 links in 2 MB, 5,000 unclosed script elements in 1 MB', async () => {
    const filler = (size) => ' word'.repeat(size / 5);
    const pages = {
        '/links': Array.from({ length: 10000 }, (_, i) => `<p><a href="/item/${i}">item ${i}</a>${filler(170)}\n`).join(''),
        '/scripts': Array.from({ length: 5000 }, (_, i) => `<script>var v${i};${filler(185)}\n`).join(''),
    };
    const server = await localServer((request, response) => {
        response.setHeader('Content-Type', 'text/html');
        response.end(pages[request.url]);
    });
    try {
        for (const pathname of Object.keys(pages)) {
            const shown = readPage(await serveRequest(server.url(pathname), { testPort: server.port, resolve: noLookups }));
            assert.equal(shown.lines.at(-1), '[The rest of the page did not fit.]', pathname);
        }
    } finally {
        await server.close();
    }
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

// The service as the bridge runs it: request on standard input, answer on standard
// output. With a port, through the tests' harness, which allows that loopback port.
function runService(input, { port = null, environment = {} } = {}) {
    const script = port === null ? [servicePath] : [harnessPath, servicePath, String(port)];
    return new Promise((resolve, reject) => {
        const child = spawn(process.execPath, ['--no-warnings', '--import', pathToFileURL(guardPath).href, ...script], {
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
        const page = await runService(server.url('/hello'), { port: server.port });
        assert.equal(page.code, 0);
        assert.deepEqual(readPage(page.output).lines, ['hello from the host']);
        const tooLong = await runService(`http://127.0.0.1:${server.port}/${'a'.repeat(1024)}`, { port: server.port });
        assert.deepEqual(tooLong.output, makeErrorPage(messages.badRequest));
        assert.equal(server.seen.requests.length, 1);
    } finally {
        await server.close();
    }
});

test('the shipped service allows no loopback port, whatever its environment says', async () => {
    const server = await localServer((request, response) => response.end('must not be reached'));
    try {
        const environment = { OXBRIN_ROAMER_TEST_PORT: String(server.port) };
        for (const options of [{}, { environment }]) {
            const refused = await runService(server.url('/hello'), options);
            assert.equal(refused.code, 0);
            assert.deepEqual(refused.output, makeErrorPage(messages.notPublic), JSON.stringify(options));
        }
        assert.equal(server.seen.connections, 0);
    } finally {
        await server.close();
    }
});
