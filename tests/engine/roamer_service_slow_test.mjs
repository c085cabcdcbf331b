// The web service's one deadline for a whole request, at its real length (15 s): a page
// that arrives too slowly, a name lookup that answers too late and redirects that add up
// past it each give the time-out page at the deadline. The three run side by side.
import { localServer, readPage, refusedByGuard, service } from './roamer_test_support.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { serveRequest, messages, TIME_LIMIT_MS } = service;
const GRACE_MS = 1000;

// The answer to `request` and how long it took.
async function timed(request, options) {
    const start = performance.now();
    const answer = await serveRequest(request, options);
    return { answer, ms: performance.now() - start };
}

test('one deadline covers the lookup, the transfer and the redirects', async () => {
    const timers = new Set();
    const later = (ms, action) => {
        const timer = setTimeout(() => {
            timers.delete(timer);
            action();
        }, ms);
        timers.add(timer);
    };
    const server = await localServer((request, response) => {
        if (request.url === '/trickle') {
            // A page of one word per half second, without end.
            response.writeHead(200, { 'Content-Type': 'text/plain' });
            const word = () => {
                if (response.destroyed) return;
                response.write('word ');
                later(500, word);
            };
            word();
        } else if (request.url.startsWith('/hop')) {
            later(4000, () => {
                response.writeHead(302, { Location: `/hop${Number(request.url.slice(4)) + 1}` });
                response.end();
            });
        } else {
            response.setHeader('Content-Type', 'text/plain');
            response.end('arrived');
        }
    });
    const options = { testPort: server.port };
    const lateResolve = (name) => new Promise((resolve) => later(TIME_LIMIT_MS + 5000, () => resolve([{ address: '127.0.0.1', family: 4 }])));
    try {
        const cases = {
            transfer: timed(server.url('/trickle'), { ...options, resolve: lateResolve }),
            lookup: timed(`http://late.test:${server.port}/page`, { ...options, resolve: lateResolve }),
            redirects: timed(server.url('/hop0'), { ...options, resolve: lateResolve }),
        };
        for (const [name, outcome] of Object.entries(cases)) {
            const { answer, ms } = await outcome;
            assert.deepEqual(readPage(answer).lines, [messages.timeout], name);
            assert.ok(ms >= TIME_LIMIT_MS - 50 && ms <= TIME_LIMIT_MS + GRACE_MS, `${name}: the time-out page after ${Math.round(ms)} ms`);
        }
        assert.deepEqual(refusedByGuard, []);
    } finally {
        for (const timer of timers) clearTimeout(timer);
        await server.close();
    }
});
