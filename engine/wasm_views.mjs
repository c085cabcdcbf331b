// v86 exposes its registers and memory as proxies that build a new typed array on every
// element access (the wasm memory may grow, which detaches older arrays). Here each such
// property of the processor and its devices becomes a getter that hands out one typed
// array, made again only when the memory's buffer changed.
import { types } from 'node:util';

function fixedView(owner, name, proxy, memory) {
    let array = proxy.subarray(0);
    Object.defineProperty(owner, name, {
        configurable: true,
        enumerable: true,
        get() {
            if (array.buffer !== memory.buffer) array = proxy.subarray(0);
            return array;
        },
        // Should v86 put another view in its place, v86's own value holds from then on.
        set(value) {
            Object.defineProperty(owner, name, { value, writable: true, configurable: true, enumerable: true });
        },
    });
}

export function fixWasmViews(cpu) {
    const memory = cpu.wasm_memory;
    const owners = [cpu, ...Object.values(cpu.devices).filter((device) => device && typeof device === 'object')];
    for (const owner of owners) {
        for (const name of Object.keys(owner)) {
            const value = owner[name];
            if (!types.isProxy(value) || typeof value.subarray !== 'function') continue;
            fixedView(owner, name, value, memory);
        }
    }
}
