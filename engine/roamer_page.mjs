// The page format the guest browser reads, and the text it shows from HTML.
//
// Page ("RM1"), all text printable ASCII:
//   "RM1" 0 | u16 1 (little-endian) | 0 | title NUL | line NUL ... | NUL NUL
// Each line is one line of text, at most 78 characters. Links are shown as "text [n]"
// and listed at the end as lines "[n] URL". A page is at most 30,000 bytes; lines that
// do not fit are dropped and the last line says so. An error page is a page titled
// "Roamer" with the message as its one line.
//
// Download chunk frame the service writes for "!GET!0!URL" (the bridge serves it in
// chunks): "NF2" 0 0 0 | u32 payload length | 6 zero bytes | payload.

export const PAGE_LIMIT_BYTES = 30000;
export const LINE_CHARS = 78;
const CUT_LINE = '[The rest of the page did not fit.]';

const HEADER = Buffer.from([0x52, 0x4d, 0x31, 0, 1, 0, 0]);

export function ascii(text) {
    return text
        .normalize('NFKD')
        .replace(/[\u0300-\u036f]/g, '')
        .replace(/[\u2018\u2019]/g, "'")
        .replace(/[\u201c\u201d]/g, '"')
        .replace(/[\u2013\u2014]/g, '-')
        .replace(/[^\x20-\x7e]/g, '?');
}

function wrap(line) {
    const out = [];
    let rest = line;
    while (rest.length > LINE_CHARS) {
        let cut = rest.lastIndexOf(' ', LINE_CHARS);
        if (cut <= 0) cut = LINE_CHARS;
        out.push(rest.slice(0, cut).trimEnd());
        rest = rest.slice(cut).trimStart();
    }
    out.push(rest);
    return out;
}

// A page of `title` and `lines`, cut to the page limit.
export function makePage(title, lines) {
    const encode = (text) => Buffer.from(`${ascii(text)}\0`, 'latin1');
    const parts = [HEADER, encode(title.slice(0, LINE_CHARS))];
    let size = HEADER.length + parts[1].length + 2;
    const cut = encode(CUT_LINE);
    const wrapped = lines.flatMap((line) => wrap(ascii(line)));
    for (let i = 0; i < wrapped.length; ++i) {
        const line = encode(wrapped[i]);
        const room = i === wrapped.length - 1 ? 0 : cut.length;
        if (size + line.length + room > PAGE_LIMIT_BYTES) {
            parts.push(cut);
            size += cut.length;
            break;
        }
        parts.push(line);
        size += line.length;
    }
    parts.push(Buffer.alloc(2));
    return Buffer.concat(parts);
}

export function makeErrorPage(message) {
    return makePage('Roamer', [message]);
}

export function makeDownloadFrame(payload) {
    const header = Buffer.alloc(16);
    header.write('NF2', 0, 'latin1');
    header.writeUInt32LE(payload.length, 6);
    return Buffer.concat([header, payload]);
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', copy: '(c)', reg: '(R)', mdash: '-', ndash: '-', hellip: '...', szlig: 'ss', aelig: 'ae', laquo: '<<', raquo: '>>', middot: '.', euro: 'EUR' };

function decodeEntities(text) {
    return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name) => {
        if (name[0] === '#') {
            const code = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
            return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '?';
        }
        const accented = /^([a-z])(acute|grave|circ|uml|tilde|cedil|ring|slash)$/i.exec(name);
        if (accented) return accented[1];
        return ENTITIES[name.toLowerCase()] ?? whole;
    });
}

const BLOCK = /^(p|div|br|h[1-6]|li|tr|table|ul|ol|dl|dt|dd|pre|blockquote|section|article|header|footer|nav|form|hr|title)$/;

// The title and text lines of an HTML document, links numbered against `baseUrl`.
export function htmlToLines(html, baseUrl) {
    const links = [];
    let title = '';
    const titleMatch = html.match(/<title[^>]*>([\s\S]*?)<\/title>/i);
    if (titleMatch) title = decodeEntities(titleMatch[1]).replace(/\s+/g, ' ').trim();
    const body = html
        .replace(/<!--[\s\S]*?-->/g, ' ')
        .replace(/<(script|style|head|noscript|template)\b[\s\S]*?<\/\1\s*>/gi, ' ');
    let text = '';
    const tag = /<\/?([a-z][a-z0-9]*)\b([^>]*)>|([^<]+)|</gi;
    for (let m; (m = tag.exec(body)); ) {
        if (m[3] !== undefined) {
            text += decodeEntities(m[3]).replace(/\s+/g, ' ');
            continue;
        }
        const name = (m[1] || '').toLowerCase();
        const closing = m[0].startsWith('</');
        if (name === 'a' && !closing) {
            const href = m[2].match(/href\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+))/i);
            if (href) {
                try {
                    const url = new URL(decodeEntities(href[2] ?? href[3] ?? href[4]), baseUrl);
                    if (url.protocol === 'http:' || url.protocol === 'https:') {
                        url.hash = '';
                        links.push(url.href);
                        const close = body.toLowerCase().indexOf('</a', m.index);
                        const inner = body.slice(m.index + m[0].length, close < 0 ? body.length : close);
                        text += `${decodeEntities(inner.replace(/<[^>]*>/g, '')).replace(/\s+/g, ' ')} [${links.length}]`;
                        tag.lastIndex = close < 0 ? body.length : close;
                        continue;
                    }
                } catch {
                    // not a URL: shown as text
                }
            }
        }
        if (BLOCK.test(name)) text += '\n';
        if (name === 'li' && !closing) text += '* ';
    }
    const lines = text
        .split('\n')
        .map((line) => line.trim())
        .filter((line, i, all) => line !== '' || (i > 0 && all[i - 1].trim() !== ''));
    if (links.length) {
        lines.push('', 'Links:');
        links.forEach((link, i) => lines.push(`[${i + 1}] ${link}`));
    }
    return { title, lines };
}
