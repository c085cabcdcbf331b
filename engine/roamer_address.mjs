// Which addresses the web service may connect to: public addresses that are not the
// host's own. The checks are pure: they parse the text of an address and never resolve
// or connect.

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

// The special-purpose address registries for IPv4 and IPv6 in full, and the few other
// blocks that never hold a public web server: [block, name, embedded IPv4 at byte]. An
// address in a block is refused, except in a block that embeds an IPv4 address, where it
// is judged by that IPv4 address.
export const SPECIAL_PURPOSE_BLOCKS = [
    ['0.0.0.0/8', '"This network"'],
    ['0.0.0.0/32', '"This host on this network"'],
    ['10.0.0.0/8', 'Private-Use'],
    ['100.64.0.0/10', 'Shared Address Space'],
    ['127.0.0.0/8', 'Loopback'],
    ['169.254.0.0/16', 'Link Local'],
    ['172.16.0.0/12', 'Private-Use'],
    ['192.0.0.0/24', 'IETF Protocol Assignments'],
    ['192.0.0.0/29', 'IPv4 Service Continuity Prefix'],
    ['192.0.0.8/32', 'IPv4 dummy address'],
    ['192.0.0.9/32', 'Port Control Protocol Anycast'],
    ['192.0.0.10/32', 'Traversal Using Relays around NAT Anycast'],
    ['192.0.0.170/32', 'NAT64/DNS64 Discovery'],
    ['192.0.0.171/32', 'NAT64/DNS64 Discovery'],
    ['192.0.2.0/24', 'Documentation (TEST-NET-1)'],
    ['192.31.196.0/24', 'AS112-v4'],
    ['192.52.193.0/24', 'AMT'],
    ['192.88.99.0/24', 'Deprecated (6to4 Relay Anycast)'],
    ['192.168.0.0/16', 'Private-Use'],
    ['192.175.48.0/24', 'Direct Delegation AS112 Service'],
    ['198.18.0.0/15', 'Benchmarking'],
    ['198.51.100.0/24', 'Documentation (TEST-NET-2)'],
    ['203.0.113.0/24', 'Documentation (TEST-NET-3)'],
    ['240.0.0.0/4', 'Reserved'],
    ['255.255.255.255/32', 'Limited Broadcast'],
    ['224.0.0.0/4', 'Multicast'],
    ['::1/128', 'Loopback Address'],
    ['::/128', 'Unspecified Address'],
    ['::ffff:0:0/96', 'IPv4-mapped Address', 12],
    ['64:ff9b::/96', 'IPv4-IPv6 Translat.', 12],
    ['64:ff9b:1::/48', 'IPv4-IPv6 Translat. (local use)'],
    ['100::/64', 'Discard-Only Address Block'],
    ['100:0:0:1::/64', 'Dummy IPv6 Prefix'],
    ['2001::/23', 'IETF Protocol Assignments'],
    ['2001::/32', 'TEREDO'],
    ['2001:1::1/128', 'Port Control Protocol Anycast'],
    ['2001:1::2/128', 'Traversal Using Relays around NAT Anycast'],
    ['2001:1::3/128', 'DNS-SD Service Registration Protocol Anycast'],
    ['2001:2::/48', 'Benchmarking'],
    ['2001:3::/32', 'AMT'],
    ['2001:4:112::/48', 'AS112-v6'],
    ['2001:10::/28', 'Deprecated (previously ORCHID)'],
    ['2001:20::/28', 'ORCHIDv2'],
    ['2001:30::/28', 'Drone Remote ID Protocol Entity Tags (DETs) Prefix'],
    ['2001:db8::/32', 'Documentation'],
    ['2002::/16', '6to4', 2],
    ['2620:4f:8000::/48', 'Direct Delegation AS112 Service'],
    ['3fff::/20', 'Documentation'],
    ['5f00::/16', 'Segment Routing (SRv6) SIDs'],
    ['fc00::/7', 'Unique-Local'],
    ['fe80::/10', 'Link-Local Unicast'],
    ['::/96', 'IPv4-compatible (deprecated)'],
    ['::ffff:0:0:0/96', 'IPv4-translated'],
    ['fec0::/10', 'Site-local (deprecated)'],
    ['ff00::/8', 'Multicast'],
];

// The bytes of an address in any spelling: 4 for IPv4, 16 for IPv6; null for a name.
function addressBytes(text) {
    const v6 = parseIPv6(text);
    if (v6) return v6;
    const v4 = parseIPv4(text);
    if (v4 === null) return null;
    return Uint8Array.from([24, 16, 8, 0], (shift) => Math.floor(v4 / 2 ** shift) % 256);
}

function startsWith(bytes, prefix, bits) {
    for (let bit = 0; bit < bits; ++bit) {
        const mask = 0x80 >> (bit % 8);
        if ((bytes[bit >> 3] & mask) !== (prefix[bit >> 3] & mask)) return false;
    }
    return true;
}

const BLOCKS = SPECIAL_PURPOSE_BLOCKS.map(([block, , embedsAt]) => {
    const [base, bits] = block.split('/');
    return { prefix: addressBytes(base), bits: Number(bits), embedsAt };
});

const keyOf = (bytes) => Buffer.from(bytes).toString('hex');

function allowedBytes(bytes, ownKeys) {
    if (ownKeys.has(keyOf(bytes))) return false;
    let embedded = null;
    for (const { prefix, bits, embedsAt } of BLOCKS) {
        if (prefix.length !== bytes.length || !startsWith(bytes, prefix, bits)) continue;
        if (embedsAt === undefined) return false;
        embedded = bytes.subarray(embedsAt, embedsAt + 4);
    }
    return embedded === null || allowedBytes(embedded, ownKeys);
}

// The addresses of this host's interfaces (as os.networkInterfaces() gives them) in the
// form isPublicAddress compares.
export function interfaceAddressKeys(interfaces) {
    const keys = new Set();
    for (const entries of Object.values(interfaces ?? {}))
        for (const { address } of entries ?? []) {
            const bytes = addressBytes(address);
            if (bytes) keys.add(keyOf(bytes));
        }
    return keys;
}

// True only for a public address written as an address (any spelling) that is none of
// `ownKeys` (from interfaceAddressKeys), nor embeds one.
export function isPublicAddress(text, ownKeys = new Set()) {
    const bytes = addressBytes(text);
    return bytes !== null && allowedBytes(bytes, ownKeys);
}

// True for an IPv4 loopback address (127.0.0.0/8) in any spelling.
export function isIPv4Loopback(text) {
    const bytes = addressBytes(text);
    return bytes?.length === 4 && bytes[0] === 127;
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
