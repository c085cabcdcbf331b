// Which addresses the web service may connect to: public unicast addresses only. The
// checks are pure: they parse the text of an address and never resolve or connect.

// IPv4 in any of the spellings the classic resolver accepts: one to four parts, each
// decimal, octal (leading 0) or hexadecimal (0x), the last part filling the remaining
// bytes (127.1, 2130706433, 0x7f.1). Returns the 32-bit value, or null.
export function parseIPv4(text) {
    if (typeof text !== 'string' || text === '') return null;
    const parts = text.split('.');
    if (parts.length > 4) return null;
    const values = [];
    for (const part of parts) {
        let value;
        if (/^0x[0-9a-f]*$/i.test(part)) value = part.length === 2 ? 0 : parseInt(part.slice(2), 16);
        else if (/^0[0-7]+$/.test(part)) value = parseInt(part, 8);
        else if (/^(0|[1-9][0-9]*)$/.test(part)) value = Number(part);
        else return null;
        if (!Number.isSafeInteger(value)) return null;
        values.push(value);
    }
    const last = values.pop();
    for (const value of values) if (value > 255) return null;
    if (last >= 2 ** (8 * (4 - values.length))) return null;
    let address = 0;
    for (const value of values) address = address * 256 + value;
    return address * 2 ** (8 * (4 - values.length)) + last;
}

// IPv6 (optionally in brackets, with a zone, with a trailing dotted quad) as 16 bytes, or null.
export function parseIPv6(text) {
    if (typeof text !== 'string') return null;
    let body = text.startsWith('[') && text.endsWith(']') ? text.slice(1, -1) : text;
    body = body.replace(/%.*$/, '');
    if (!body.includes(':')) return null;
    let tail = [];
    const quad = body.match(/^(.*:)(\d+\.\d+\.\d+\.\d+)$/);
    if (quad) {
        if (!/^\d+\.\d+\.\d+\.\d+$/.test(quad[2])) return null;
        const v4 = quad[2].split('.').map(Number);
        if (v4.some((b) => b > 255)) return null;
        tail = [(v4[0] << 8) | v4[1], (v4[2] << 8) | v4[3]];
        body = quad[1].endsWith('::') ? quad[1] : quad[1].slice(0, -1);
    }
    const halves = body.split('::');
    if (halves.length > 2) return null;
    const groups = (half) => (half === '' ? [] : half.split(':'));
    const head = groups(halves[0]);
    const rest = halves.length === 2 ? groups(halves[1]) : [];
    const words = [];
    for (const group of [...head, ...rest]) if (!/^[0-9a-f]{1,4}$/i.test(group)) return null;
    const given = head.length + rest.length + tail.length;
    if (halves.length === 1 ? given !== 8 : given > 7) return null;
    words.push(...head.map((g) => parseInt(g, 16)));
    if (halves.length === 2) for (let i = given; i < 8; ++i) words.push(0);
    words.push(...rest.map((g) => parseInt(g, 16)), ...tail);
    const bytes = new Uint8Array(16);
    words.forEach((word, i) => {
        bytes[2 * i] = word >> 8;
        bytes[2 * i + 1] = word & 0xff;
    });
    return bytes;
}

const V4_REFUSED = [
    ['0.0.0.0', 8],       // "this network", unspecified
    ['10.0.0.0', 8],      // private
    ['100.64.0.0', 10],   // carrier-grade NAT
    ['127.0.0.0', 8],     // loopback
    ['169.254.0.0', 16],  // link-local
    ['172.16.0.0', 12],   // private
    ['192.0.0.0', 24],    // protocol assignments
    ['192.0.2.0', 24],    // documentation
    ['192.168.0.0', 16],  // private
    ['198.18.0.0', 15],   // benchmarking
    ['198.51.100.0', 24], // documentation
    ['203.0.113.0', 24],  // documentation
    ['224.0.0.0', 4],     // multicast
    ['240.0.0.0', 4],     // reserved and broadcast
].map(([base, bits]) => [parseIPv4(base), bits]);

function publicIPv4(value) {
    return !V4_REFUSED.some(([base, bits]) => Math.floor(value / 2 ** (32 - bits)) === Math.floor(base / 2 ** (32 - bits)));
}

function embeddedIPv4(bytes, at) {
    return ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
}

function startsWith(bytes, prefix, bits) {
    for (let bit = 0; bit < bits; ++bit) {
        const mask = 0x80 >> (bit % 8);
        if ((bytes[bit >> 3] & mask) !== (prefix[bit >> 3] & mask)) return false;
    }
    return true;
}

const V6_REFUSED = [
    ['::', 96],         // unspecified, loopback and IPv4-compatible
    ['fc00::', 7],      // unique local
    ['fe80::', 10],     // link-local
    ['fec0::', 10],     // site-local
    ['ff00::', 8],      // multicast
    ['2001::', 32],     // Teredo
    ['2001:db8::', 32], // documentation
    ['100::', 64],      // discard
].map(([base, bits]) => [parseIPv6(base), bits]);

function publicIPv6(bytes) {
    if (startsWith(bytes, parseIPv6('::ffff:0:0'), 96)) return publicIPv4(embeddedIPv4(bytes, 12));
    if (startsWith(bytes, parseIPv6('64:ff9b::'), 96)) return publicIPv4(embeddedIPv4(bytes, 12));
    if (startsWith(bytes, parseIPv6('2002::'), 16)) return publicIPv4(embeddedIPv4(bytes, 2));
    return !V6_REFUSED.some(([base, bits]) => startsWith(bytes, base, bits));
}

// True only for a public unicast address written as an address (any spelling).
export function isPublicAddress(text) {
    const v6 = parseIPv6(text);
    if (v6) return publicIPv6(v6);
    const v4 = parseIPv4(text);
    return v4 !== null && publicIPv4(v4);
}

// True when the host text is an address rather than a name.
export function isAddressLiteral(text) {
    return parseIPv6(text) !== null || parseIPv4(text) !== null;
}

// The canonical dotted form of an IPv4 address written in any spelling, or null.
export function canonicalIPv4(text) {
    const value = parseIPv4(text);
    if (value === null) return null;
    return [24, 16, 8, 0].map((shift) => Math.floor(value / 2 ** shift) % 256).join('.');
}
