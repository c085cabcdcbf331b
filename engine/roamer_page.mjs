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

// A page of `title` (cut to one line once transliterated) and `lines`, cut to the page limit.
export function makePage(title, lines) {
    const encode = (text) => Buffer.from(`${ascii(text)}\0`, 'latin1');
    const parts = [HEADER, encode(ascii(title).slice(0, LINE_CHARS))];
    let size = HEADER.length + parts[1].length + 2;
    const cut = encode(CUT_LINE);
    // Only as many lines as can fit are wrapped: those past the limit are dropped anyway.
    const wrapped = [];
    for (let i = 0, bytes = 0; i < lines.length && bytes <= PAGE_LIMIT_BYTES; ++i) {
        for (const piece of wrap(ascii(lines[i]))) {
            wrapped.push(piece);
            bytes += piece.length + 1;
        }
    }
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

const BLOCK = new Set(['p', 'div', 'br', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'tr', 'table', 'ul', 'ol', 'dl', 'dt', 'dd', 'pre', 'blockquote', 'section', 'article', 'header', 'footer', 'nav', 'form', 'hr', 'title']);
// Elements whose content is never shown; the title is taken from its own.
const HIDDEN = new Set(['script', 'style', 'noscript', 'template', 'title']);

function isNameChar(code) {
    return (code >= 0x61 && code <= 0x7a) || (code >= 0x30 && code <= 0x39);
}

// The first place at or after a position where `needle` occurs in `text` (and `accepts`
// it), or -1. It remembers its last answer: while positions only grow, as they do in one
// pass over a page, every part of the text is searched at most once, so an unclosed tag
// costs one search to the end of the page, not one per tag.
class Finder {
    constructor(text, needle, accepts = () => true) {
        this.text = text;
        this.needle = needle;
        this.accepts = accepts;
        this.from = Infinity;
        this.found = -1;
    }

    next(position) {
        if (position >= this.from && (this.found < 0 || this.found >= position)) return this.found;
        let at = position;
        while ((at = this.text.indexOf(this.needle, at)) >= 0 && !this.accepts(at)) ++at;
        this.from = position;
        this.found = at;
        return at;
    }
}

function collapse(text) {
    return decodeEntities(text).replace(/\s+/g, ' ');
}

const ATTRIBUTES = {
    alt: /(?:^|\s)alt\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+))/i,
    href: /(?:^|\s)href\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+))/i,
};

function attribute(attributes, name) {
    const match = ATTRIBUTES[name].exec(attributes);
    return match ? decodeEntities(match[2] ?? match[3] ?? match[4]) : null;
}

// The title and text lines of an HTML document, links numbered against `baseUrl`. One
// pass over the document and one lower-cased copy of it, so the time grows with its size
// only. A link shows as "text [n]", an image as its ALT text; a linked image without ALT
// text as "[image] [n]".
export function htmlToLines(html, baseUrl) {
    const lower = html.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());
    const finders = new Map();
    const find = (needle, position) => {
        if (!finders.has(needle)) {
            const closer = needle.startsWith('</');
            const accepts = closer ? (at) => !isNameChar(lower.charCodeAt(at + needle.length)) : undefined;
            finders.set(needle, new Finder(lower, needle, accepts));
        }
        return finders.get(needle).next(position);
    };
    const links = [];
    const parts = [];
    let title = null;
    let link = null; // the open link: its number, text and whether it holds an image without ALT text
    let hiddenUntil = -1; // the head's end: nothing before it is shown
    const emit = (text) => (link ? link.parts : parts).push(text);
    const show = (text, at) => {
        if (at >= hiddenUntil) emit(collapse(text));
    };
    const closeLink = () => {
        let inner = link.parts.join('').replace(/\s+/g, ' ').trimEnd();
        if (inner.trim() === '' && link.image) inner = `${inner}[image]`;
        parts.push(`${inner} [${link.number}]`);
        link = null;
    };

    for (let position = 0; position < html.length; ) {
        const open = html.indexOf('<', position);
        const textEnd = open < 0 ? html.length : open;
        if (textEnd > position) show(html.slice(position, textEnd), position);
        if (open < 0) break;
        position = open + 1; // a '<' that opens nothing is dropped
        if (lower.startsWith('<!--', open)) {
            const end = find('-->', open + 4);
            position = end < 0 ? html.length : end + 3;
            continue;
        }
        const closing = lower[open + 1] === '/';
        const nameStart = open + (closing ? 2 : 1);
        if (lower[nameStart] === '!' || lower[nameStart] === '?') {
            const end = find('>', nameStart);
            position = end < 0 ? html.length : end + 1;
            continue;
        }
        let nameEnd = nameStart;
        while (isNameChar(lower.charCodeAt(nameEnd))) ++nameEnd;
        if (nameEnd === nameStart || lower.charCodeAt(nameStart) < 0x61) continue;
        const end = find('>', nameEnd);
        if (end < 0) continue;
        position = end + 1;
        const name = lower.slice(nameStart, nameEnd);
        const attributes = html.slice(nameEnd, end);

        if (!closing && HIDDEN.has(name)) {
            const close = find(`</${name}`, position);
            if (close >= 0) {
                if (name === 'title' && title === null) title = collapse(html.slice(position, close)).trim();
                const closeEnd = find('>', close);
                position = closeEnd < 0 ? html.length : closeEnd + 1;
                continue;
            }
        }
        if (!closing && name === 'head') {
            hiddenUntil = Math.max(hiddenUntil, find('</head', position));
            continue;
        }
        if (open < hiddenUntil) continue;
        if (name === 'img' && !closing) {
            const alt = (attribute(attributes, 'alt') ?? '').replace(/\s+/g, ' ').trim();
            if (alt !== '') emit(alt);
            else if (link) link.image = true;
            continue;
        }
        if (name === 'a' && link) {
            if (closing) closeLink();
            continue;
        }
        if (name === 'a' && !closing) {
            const href = attribute(attributes, 'href');
            let url = null;
            try {
                url = href === null ? null : new URL(href, baseUrl);
            } catch {
                // not a URL: its text is shown as text
            }
            if (url && (url.protocol === 'http:' || url.protocol === 'https:')) {
                url.hash = '';
                links.push(url.href);
                link = { number: links.length, parts: [], image: false };
            }
            continue;
        }
        if (link) continue;
        if (BLOCK.has(name)) parts.push('\n');
        if (name === 'li' && !closing) parts.push('* ');
    }
    if (link) closeLink();

    const lines = parts
        .join('')
        .split('\n')
        .map((line) => line.replace(/ {2,}/g, ' ').trim())
        .filter((line, i, all) => line !== '' || (i > 0 && all[i - 1].trim() !== ''));
    if (links.length) {
        lines.push('', 'Links:');
        links.forEach((link, i) => lines.push(`[${i + 1}] ${link}`));
    }
    return { title: title ?? '', lines };
}
