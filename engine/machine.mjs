// One v86 machine driven slice by slice on the virtual clock. The machine never runs
// on its own: each slice calls the processor's main loop until the clock reaches the
// slice end. JIT output is compiled synchronously and installed between main-loop
// calls, so runs do not depend on host timing.
import { BRIDGE_PORT_CONTROL, BRIDGE_PORT_DATA } from './bridge_device.mjs';
import { floppyGeometry } from './disk_image.mjs';
import { IdleGate, IDLE_PORT, KEYBOARD_VECTOR } from './idle_gate.mjs';
import { ResidentHandlers } from './resident_handlers.mjs';
import { fixWasmViews } from './wasm_views.mjs';
import { WriteGuard, DISK_VECTOR } from './write_guard.mjs';

const BATCH_END_INSTRUCTIONS = 200003;   // more than one main-loop batch
const TIMER_GRAIN_MS = 1;
const BOOT_HARD_DISK_FIRST = 0x312;
const BOOT_FLOPPY_FIRST = 0x321;
const SPEAKER_PORTS = new Set([0x42, 0x43, 0x61]);
const UART_BASE = 0x3F8;
const UART_LAST = 0x3FF;
const UART_LCR_DLAB = 0x80;
const UART_LSR_DATA_READY = 0x01;
const MOUSE_VECTOR_ADDRESS = 0x33 * 4;
const IRET_OPCODE = 0xCF;

export async function createMachine(options) {
    const { V86, wasmModule, bios, vgaBios, profile, clock, drives } = options;
    const hda = drives[2];
    const emulator = new V86({
        wasm_fn: async (env) => (await WebAssembly.instantiate(wasmModule, env)).exports,
        bios: { buffer: bios },
        vga_bios: { buffer: vgaBios },
        fda: drives[0] || undefined,
        fdb: drives[1] || undefined,
        hda: hda || undefined,
        boot_order: hda && hda.hasBootSignature() ? BOOT_HARD_DISK_FIRST : BOOT_FLOPPY_FIRST,
        memory_size: profile.memoryBytes,
        vga_memory_size: 8 * 1024 * 1024,
        autostart: false,
        disable_speaker: true,
        disable_mouse: true,
        disable_keyboard: true,
        log_level: 0,
    });
    await new Promise((resolve) => emulator.add_listener('emulator-loaded', resolve));
    return new Machine(emulator, options);
}

export class Machine {
    constructor(emulator, { profile, clock, speaker, bridge, mouse, drives, residentCode }) {
        this.emulator = emulator;
        this.cpu = emulator.v86.cpu;
        fixWasmViews(this.cpu);
        // An interrupt for a halted processor would schedule v86's own main loop, which
        // never runs here.
        emulator.v86.yield = () => {};
        this.vga = this.cpu.devices.vga;
        this.clock = clock;
        this.speaker = speaker;
        this.bridge = bridge;
        this.mouse = mouse;
        this.sliceEndMs = 0;
        this.batchEndMs = 0;     // a port or video access after this ends the batch
        this.pendingCode = [];
        clock.attach(this.cpu, profile.instructionsPerSecond);
        this.idleGate = new IdleGate(this.cpu, clock);
        this.hookCompiler();
        this.hookTimers();
        this.hookPorts();
        this.hookVideoMemory();
        this.hookSerial();
        const hardDisk = drives[2];
        this.writeGuard = new WriteGuard(this.cpu, () => !!hardDisk && !hardDisk.writable);
        this.residentHandlers = new ResidentHandlers(this.cpu, [
            { vector: DISK_VECTOR, code: residentCode.writeGuard },
            { vector: KEYBOARD_VECTOR, code: residentCode.idleGate },
        ]);
        for (const i of [0, 1]) if (drives[i]) this.fitFloppy(i, drives[i]);
        bridge.reset();
    }

    // The main loop runs the timers between batches; a batch of a guest that does I/O
    // ends within TIMER_GRAIN_MS so that timer interrupts keep their pace.
    hookTimers() {
        const cpu = this.cpu;
        const runTimers = cpu.run_hardware_timers.bind(cpu);
        cpu.run_hardware_timers = (acpi, now) => {
            this.batchEndMs = Math.min(this.sliceEndMs, now + TIMER_GRAIN_MS);
            return runTimers(acpi, now);
        };
    }

    hookCompiler() {
        const cpu = this.cpu;
        cpu.codegen_finalize = (index, start, flags, ptr, len) => {
            const code = new Uint8Array(cpu.wasm_memory.buffer, ptr >>> 0, len >>> 0);
            const instance = new WebAssembly.Instance(new WebAssembly.Module(code), { e: cpu.jit_imports });
            this.pendingCode.push([index, start, flags, instance.exports.f]);
        };
    }

    installCompiledCode() {
        if (this.pendingCode.length === 0) return;
        const cpu = this.cpu;
        for (const [index, start, flags, f] of this.pendingCode) {
            cpu.wm.wasm_table.set(index + 1024, f);
            cpu.codegen_finalize_finished(index, start, flags);
        }
        this.pendingCode.length = 0;
    }

    // Each port access costs emulated time and may end the batch at the slice end; the
    // idle gate's question is free and is no guest activity. Wide accesses to ports
    // without a wide handler are split into bytes, as the ISA bus does. Speaker writes
    // are time-stamped; the bridge device answers its ports.
    hookPorts() {
        const io = this.cpu.io;
        const clock = this.clock;
        const speaker = this.speaker;
        const bridge = this.bridge;
        const idleGate = this.idleGate;
        const afterAccess = () => {
            idleGate.activity();
            clock.portAccess();
            if (clock.now() >= this.batchEndMs) clock.endBatch(BATCH_END_INSTRUCTIONS);
        };
        for (let p = BRIDGE_PORT_CONTROL; p <= BRIDGE_PORT_DATA; p++) {
            io.register_read(p, bridge, () => bridge.read(p));
            io.register_write(p, bridge, (v) => bridge.write(p, v));
        }
        const port61 = io.ports[0x61];
        const read61 = port61.read8;
        port61.read8 = function () { return (read61.call(this) & ~0x0F) | (speaker.port61 & 0x0F); };

        // The UART is a byte-wide device: a word access reaches two registers (v86 would
        // put both bytes of a word written to its data port into that one port).
        const byteWide = (port) => port >= UART_BASE && port <= UART_LAST;
        const read8 = io.port_read8.bind(io);
        const write8 = io.port_write8.bind(io);
        const read16 = io.port_read16.bind(io);
        const write16 = io.port_write16.bind(io);
        const read32 = io.port_read32.bind(io);
        const write32 = io.port_write32.bind(io);
        io.port_read8 = (port) => {
            const v = read8(port);
            if (port !== IDLE_PORT) afterAccess();
            return v;
        };
        io.port_write8 = (port, value) => {
            if (SPEAKER_PORTS.has(port)) speaker.write(clock.now(), port, value & 0xFF);
            write8(port, value);
            afterAccess();
        };
        io.port_read16 = (port) => {
            if (byteWide(port) || io.ports[port].read16 === io.empty_port_read16) return io.port_read8(port) | (io.port_read8(port + 1) << 8);
            const v = read16(port); afterAccess(); return v;
        };
        io.port_write16 = (port, value) => {
            if (byteWide(port) || io.ports[port].write16 === io.empty_port_write) {
                io.port_write8(port, value & 0xFF);
                io.port_write8(port + 1, (value >> 8) & 0xFF);
                return;
            }
            write16(port, value); afterAccess();
        };
        io.port_read32 = (port) => {
            if (byteWide(port) || io.ports[port].read32 === io.empty_port_read32) return (io.port_read16(port) | (io.port_read16(port + 2) << 16)) | 0;
            const v = read32(port); afterAccess(); return v;
        };
        io.port_write32 = (port, value) => {
            if (byteWide(port) || io.ports[port].write32 === io.empty_port_write) {
                io.port_write16(port, value & 0xFFFF);
                io.port_write16(port + 2, (value >>> 16) & 0xFFFF);
                return;
            }
            write32(port, value); afterAccess();
        };
    }

    hookVideoMemory() {
        const cpu = this.cpu;
        const clock = this.clock;
        const idleGate = this.idleGate;
        const afterAccess = () => {
            idleGate.activity();
            clock.videoAccess();
            if (clock.now() >= this.batchEndMs) clock.endBatch(BATCH_END_INSTRUCTIONS);
        };
        for (const name of ['mmap_read8', 'mmap_read32']) {
            const original = cpu[name].bind(cpu);
            cpu[name] = (addr) => { const v = original(addr); afterAccess(); return v; };
        }
        for (const name of ['mmap_write8', 'mmap_write16', 'mmap_write32', 'mmap_write64', 'mmap_write128']) {
            const original = cpu[name].bind(cpu);
            cpu[name] = (...args) => { original(...args); afterAccess(); };
        }
    }

    // The mouse on COM1 hands v86's UART one byte at a time: v86 queues any number of
    // received bytes behind one interrupt line that stays high until the queue is
    // empty, and a handler that reads one byte per interrupt would never see another
    // edge. So the next byte goes in when the guest has read the last one.
    hookSerial() {
        const bus = this.emulator.bus;
        const uart = this.cpu.devices.uart0;
        const mouse = this.mouse;
        mouse.attach({
            receiverEmpty: () => (uart.lsr & UART_LSR_DATA_READY) === 0,
            receive: (byte) => bus.send('serial0-input', byte),
        });
        bus.register('serial0-request-to-send-output', (on) => mouse.setRts(!!on));
        const data = this.cpu.io.ports[UART_BASE];
        const readData = data.read8;
        data.read8 = function () {
            const value = readData.call(this);
            if (!(uart.line_control & UART_LCR_DLAB)) mouse.pump();
            return value;
        };
    }

    // A disk is being read: the boot may have begun.
    diskRead() {
        this.idleGate.activity();
        this.residentHandlers.install();
    }

    sendKey(code) {
        this.idleGate.activity();
        this.emulator.bus.send('keyboard-code', code & 0xFF);
    }

    // Runs until the virtual clock reaches endMs (slice ends are absolute, so a batch
    // that overshoots is taken from the next slice).
    runUntil(endMs) {
        const cpu = this.cpu;
        const clock = this.clock;
        this.sliceEndMs = endMs;
        this.batchEndMs = Math.min(endMs, clock.now() + TIMER_GRAIN_MS);
        while (clock.now() < endMs) {
            const wait = cpu.main_loop();
            this.installCompiledCode();
            const now = clock.now();
            // A halted guest sleeps to its next timer event, the slice end or the mouse's next report.
            if (cpu.in_hlt[0] && now < endMs) {
                const mouseDue = Math.max(this.mouse.nextReportDueMs() - now, 0.001);
                clock.advance(Math.min(Math.max(wait, 0.001), endMs - now, mouseDue));
            }
            this.mouse.poll(clock.now());
        }
    }

    // False when the picture is known to be unchanged.
    renderInto(display) { return display.render(this.vga, this.clock.now()); }

    insertFloppy(index, image) {
        const drive = this.cpu.devices.fdc.drives[index];
        if (!drive.insert_disk(image, !image.writable)) return false;
        this.fitFloppy(index, image);
        return true;
    }

    ejectFloppy(index) { this.cpu.devices.fdc.drives[index].eject_disk(); }

    // v86 picks a format by size within the drive's type; the boot sector knows better.
    // A disk given at creation is write-enabled in v86 whatever the image allows.
    fitFloppy(index, image) {
        const drive = this.cpu.devices.fdc.drives[index];
        drive.read_only = !image.writable;
        const geometry = floppyGeometry(image);
        if (!geometry) return;
        drive.max_sect = geometry.sectors;
        drive.max_head = geometry.heads;
        drive.max_track = geometry.tracks;
    }

    mouseDriverPresent() {
        const mem = this.cpu.mem8;
        const offset = mem[MOUSE_VECTOR_ADDRESS] | (mem[MOUSE_VECTOR_ADDRESS + 1] << 8);
        const segment = mem[MOUSE_VECTOR_ADDRESS + 2] | (mem[MOUSE_VECTOR_ADDRESS + 3] << 8);
        if (offset === 0 && segment === 0) return false;
        return mem[(segment * 16 + offset) & 0xFFFFF] !== IRET_OPCODE;
    }

    destroy() { this.emulator.destroy(); }
}
