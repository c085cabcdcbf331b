// The host web service of the guest browser: started once per request by the
// web-service bridge, it reads the request (a URL, or "!GET!0!URL" to download a file)
// from standard input, fetches it and writes one answer to standard output in a single
// write: a page, a download frame, or an error page (formats in roamer_page.mjs).
//
// Only http and https to public addresses that are not this host's own: the host is
// resolved here, every address it has must pass the rule, and the connection goes to the
// checked addresses, each in turn until one connects; the same after every redirect (at
// most 5). No cookies, credentials or referrers are sent. One deadline covers the whole
// request: lookups, transfers, redirects and the conversion of the page.
import dns from 'node:dns';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { canonicalIPv4, interfaceAddressKeys, isAddressLiteral, isIPv4Loopback, isPublicAddress, parseIPv6 } from './roamer_address.mjs';
import { htmlToLines, makeDownloadFrame, makeErrorPage, makePage } from './roamer_page.mjs';

export const REQUEST_MAX_BYTES = 1023;
export const BODY_CAP_BYTES = 4 * 1024 * 1024;
export const TIME_LIMIT_MS = 15000; // the whole request; the bridge ends the service after 22 s
export const MAX_REDIRECTS = 5;
const DOWNLOAD_REQUEST = /^!GET!0+!/;

class Refusal extends Error {}
class TimedOut extends Error {}

export const messages = {
    badRequest: 'The address is not a valid web address.',
    scheme: 'Only http and https addresses can be opened.',
    notPublic: 'That address is on a private or local network and cannot be opened.',
    unresolved: 'The site name could not be found.',
    redirects: 'The site redirected too many times.',
    timeout: 'Request timed out. Check the Internet connection.',
    failed: 'Fetch failed. Try another site or check the connection.',
    tooLarge: 'The file is larger than 4 MiB and cannot be downloaded.',
    status: (code) => `The site answered with error ${code}.`,
};

function defaultResolve(hostname) {
    return dns.promises.lookup(hostname, { all: true, verbatim: true });
}

function parseUrl(text) {
    const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : `http://${text}`;
    let url;
    try {
        url = new URL(withScheme);
    } catch {
        throw new Refusal(messages.badRequest);
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Refusal(messages.scheme);
    url.username = '';
    url.password = '';
    url.hash = '';
    return url;
}

function portOf(url) {
    return Number(url.port || (url.protocol === 'https:' ? 443 : 80));
}

// The addresses to connect to for `url`, after the rule: every address of the host must
// be public and not this host's own (or a loopback address on the port the tests allow).
async function checkedAddresses(url, settings, within) {
    const host = url.hostname.startsWith('[') ? url.hostname.slice(1, -1) : url.hostname;
    const allowed = (address) =>
        isPublicAddress(address, settings.ownKeys) ||
        (settings.testPort !== null && isIPv4Loopback(address) && portOf(url) === settings.testPort);
    if (isAddressLiteral(host)) {
        if (!allowed(host)) throw new Refusal(messages.notPublic);
        return [{ address: parseIPv6(host) ? host : canonicalIPv4(host), family: parseIPv6(host) ? 6 : 4 }];
    }
    if (host === 'localhost' || host.endsWith('.localhost')) throw new Refusal(messages.notPublic);
    let found;
    try {
        found = await within(settings.resolve(host));
    } catch (error) {
        if (error instanceof TimedOut) throw error;
        throw new Refusal(messages.unresolved);
    }
    if (!Array.isArray(found) || found.length === 0) throw new Refusal(messages.unresolved);
    if (!found.every((entry) => allowed(entry.address))) throw new Refusal(messages.notPublic);
    return found.map(({ address, family }) => ({ address, family }));
}

// One GET to one checked address; resolves with the status, headers and body (cut at
// the cap, `capped` then true). An error before the connection is made is marked
// `unconnected`.
function getOnce(url, target, signal) {
    return new Promise((resolve, reject) => {
        const module = url.protocol === 'https:' ? https : http;
        let connected = false;
        const request = module.request(
            {
                protocol: url.protocol,
                host: target.address,
                family: target.family,
                port: portOf(url),
                path: `${url.pathname}${url.search}`,
                method: 'GET',
                servername: isAddressLiteral(url.hostname) ? undefined : url.hostname,
                headers: { Host: url.host, 'User-Agent': 'Roamer/1.0', Accept: '*/*', 'Accept-Encoding': 'identity' },
                agent: false,
                signal,
                lookup: () => {
                    throw new Error('no lookups past the address check');
                },
            },
            (response) => {
                const chunks = [];
                let size = 0;
                let capped = false;
                response.on('data', (chunk) => {
                    if (capped) return;
                    const room = BODY_CAP_BYTES - size;
                    if (chunk.length > room) {
                        chunks.push(chunk.subarray(0, room));
                        size += room;
                        capped = true;
                        request.destroy();
                        resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks), capped });
                        return;
                    }
                    chunks.push(chunk);
                    size += chunk.length;
                });
                response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks), capped }));
                response.on('error', reject);
                response.on('aborted', () => reject(new Error('aborted')));
            },
        );
        request.on('socket', (socket) => socket.once('connect', () => (connected = true)));
        request.on('error', (error) => {
            error.unconnected = !connected;
            reject(error);
        });
        request.end();
    });
}

// The GET to the first of the checked addresses that connects.
async function getFromFirstConnecting(url, targets, signal) {
    let failure;
    for (const target of targets) {
        try {
            return await getOnce(url, target, signal);
        } catch (error) {
            if (!error.unconnected || signal.aborted) throw error;
            failure = error;
        }
    }
    throw failure;
}

async function fetchFollowing(startUrl, settings, within, signal) {
    let url = startUrl;
    for (let redirects = 0; ; ++redirects) {
        const targets = await checkedAddresses(url, settings, within);
        const response = await within(getFromFirstConnecting(url, targets, signal));
        const location = response.headers.location;
        if (response.status >= 300 && response.status < 400 && location) {
            if (redirects === MAX_REDIRECTS) throw new Refusal(messages.redirects);
            let next;
            try {
                next = new URL(location, url);
            } catch {
                throw new Refusal(messages.badRequest);
            }
            url = parseUrl(next.href);
            continue;
        }
        return { ...response, url };
    }
}

function decodeBody(body, contentType) {
    const charset = /charset\s*=\s*"?([\w.:-]+)/i.exec(contentType || '')?.[1] || 'utf-8';
    try {
        return new TextDecoder(charset).decode(body);
    } catch {
        return new TextDecoder('utf-8').decode(body);
    }
}

function pageFor(response) {
    const type = String(response.headers['content-type'] || 'text/html').toLowerCase();
    if (type.includes('html') || type.includes('xml')) {
        const { title, lines } = htmlToLines(decodeBody(response.body, type), response.url.href);
        return makePage(title || response.url.host, lines);
    }
    if (type.startsWith('text/')) return makePage(response.url.host, decodeBody(response.body, type).split(/\r?\n/));
    return makePage(response.url.host, [
        `This is a file (${type.split(';')[0]}), not a web page.`,
        `Download it with the browser's download command: ${response.url.href}`,
    ]);
}

// The answer for one request text. Options: resolve (host name -> [{address, family}]),
// interfaces (-> this host's interfaces, as os.networkInterfaces), testPort (the one
// port on which loopback addresses are allowed, or null), timeLimitMs.
export async function serveRequest(requestText, options = {}) {
    const settings = { resolve: defaultResolve, interfaces: os.networkInterfaces, testPort: null, timeLimitMs: TIME_LIMIT_MS, ...options };
    const endsAt = performance.now() + settings.timeLimitMs;
    const controller = new AbortController();
    let timer;
    const expired = new Promise((resolve, reject) => {
        timer = setTimeout(() => {
            controller.abort();
            reject(new TimedOut());
        }, settings.timeLimitMs);
    });
    expired.catch(() => {});
    const within = (promise) => Promise.race([promise, expired]);
    try {
        settings.ownKeys = interfaceAddressKeys(settings.interfaces());
        const download = DOWNLOAD_REQUEST.exec(requestText);
        const url = parseUrl(download ? requestText.slice(download[0].length) : requestText);
        const response = await fetchFollowing(url, settings, within, controller.signal);
        let answer;
        if (response.status >= 400) answer = makeErrorPage(messages.status(response.status));
        else if (download) answer = response.capped ? makeErrorPage(messages.tooLarge) : makeDownloadFrame(response.body);
        else answer = pageFor(response);
        if (performance.now() > endsAt) throw new TimedOut();
        return answer;
    } catch (error) {
        if (error instanceof Refusal) return makeErrorPage(error.message);
        return makeErrorPage(error instanceof TimedOut || controller.signal.aborted ? messages.timeout : messages.failed);
    } finally {
        clearTimeout(timer);
    }
}

async function readRequest() {
    const chunks = [];
    let size = 0;
    for await (const chunk of process.stdin) {
        chunks.push(chunk);
        size += chunk.length;
        if (size > REQUEST_MAX_BYTES) return null;
    }
    return Buffer.concat(chunks).toString('latin1');
}

// The service process: one request from standard input, one answer to standard output.
// The bridge runs it with no options; the tests' harness passes a testPort.
export async function runService(options = {}) {
    const request = await readRequest();
    const answer = request === null || request === '' ? makeErrorPage(messages.badRequest) : await serveRequest(request, options);
    process.stdout.write(answer, () => process.exit(0));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) runService();
