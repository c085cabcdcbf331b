// Loaded before the web service in its tests: any connection or name lookup that does
// not stay on the loopback interface throws, so even a faulty service under test can
// reach nothing beyond this machine.
import dns from 'node:dns';
import net from 'node:net';

const LOOPBACK = new Set(['127.0.0.1', '::1', 'localhost']);
const isLoopback = (host) => LOOPBACK.has(host) || /^127\.\d+\.\d+\.\d+$/.test(host);

export const refusedByGuard = [];

function refuse(what) {
    refusedByGuard.push(what);
    throw new Error(`loopback guard: refused ${what}`);
}

const connect = net.Socket.prototype.connect;
net.Socket.prototype.connect = function guardedConnect(...args) {
    const first = Array.isArray(args[0]) ? args[0][0] : args[0];
    const options = typeof first === 'object' && first !== null ? first : { port: first, host: args[1] };
    if (!options.path && !isLoopback(options.host ?? 'localhost')) refuse(`connection to ${options.host}`);
    return connect.apply(this, args);
};

const lookup = dns.lookup;
dns.lookup = function guardedLookup(hostname, ...rest) {
    if (!isLoopback(hostname)) refuse(`lookup of ${hostname}`);
    return lookup.call(this, hostname, ...rest);
};
const promisedLookup = dns.promises.lookup;
dns.promises.lookup = function guardedPromisedLookup(hostname, ...rest) {
    if (!isLoopback(hostname)) refuse(`lookup of ${hostname}`);
    return promisedLookup.call(this, hostname, ...rest);
};
