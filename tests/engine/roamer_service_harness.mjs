// Runs the guest browser's web service as the bridge does (request on standard input,
// answer on standard output), with loopback addresses allowed on one port, for tests
// that fetch from servers on 127.0.0.1. The shipped service allows no such port.
// Usage: node roamer_service_harness.mjs SERVICE_PATH PORT
import { pathToFileURL } from 'node:url';

const [servicePath, port] = process.argv.slice(2);
const testPort = Number(port);
if (!servicePath || !Number.isInteger(testPort) || testPort <= 0 || testPort > 65535) {
    process.stderr.write('usage: roamer_service_harness.mjs SERVICE_PATH PORT\n');
    process.exit(2);
}
const { runService } = await import(pathToFileURL(servicePath).href);
await runService({ testPort });
