// The engine keeps typed arrays on v86's registers and memory instead of v86's per-access
// proxies; when the wasm memory grows (and its old buffer is detached), they must follow.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { types } from 'node:util';
import { inProcessSession } from './engine_in_process.mjs';

const RESET_VECTOR = 0xFFFF0;

test('after the wasm memory grows, memory reads the same and the instruction count goes on', { timeout: 60000 }, async () => {
    const engine = await inProcessSession(80386);
    after(() => engine.destroy());
    await engine.slice();
    const cpu = engine.session.machine.cpu;
    for (const name of ['instruction_counter', 'reg32', 'sreg', 'mem8', 'in_hlt', 'protected_mode']) {
        assert.equal(types.isProxy(cpu[name]), false, `${name} is still a proxy`);
    }
    const resetCode = cpu.mem8.slice(RESET_VECTOR, RESET_VECTOR + 16);
    assert.ok(resetCode.some((b) => b !== 0), 'the firmware is in place');
    const counter = cpu.instruction_counter;
    const counterAt = counter.byteOffset;
    cpu.wasm_memory.grow(1);
    assert.notEqual(cpu.instruction_counter, counter, 'a new array on the grown memory');
    assert.deepEqual(cpu.mem8.slice(RESET_VECTOR, RESET_VECTOR + 16), resetCode);
    // The clock must see the counter in the grown memory (a slice would never end otherwise).
    engine.clock.sync();
    const before = engine.clock.instructions;
    new Uint32Array(cpu.wasm_memory.buffer, counterAt, 1)[0] += 1000;
    engine.clock.sync();
    assert.equal(engine.clock.instructions - before, 1000);
    for (let i = 0; i < 5; i++) assert.ok((await engine.slice()) > 0, `slice ${i} ran no instructions`);
});
