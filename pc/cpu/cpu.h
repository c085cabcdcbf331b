// The 8088 processor: register file and the operations the machine and the devices use.
// One processor per process, in static storage. Every memory, port and interrupt
// acknowledge access goes through the device bus.
#pragma once

#include <cstdint>

// The register file. The order of the words and the byte layout (byte registers inside
// AX to DX, low byte first) are fixed: devices read and write guest registers here.
struct CpuRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t sp = 0;
    uint16_t bp = 0;
    uint16_t si = 0;
    uint16_t di = 0;
    uint16_t cs = 0;
    uint16_t ss = 0;
    uint16_t ds = 0;
    uint16_t es = 0;
    uint16_t ip = 0;
    uint16_t flags = 0;
};
static_assert(sizeof(CpuRegisters) == 28, "fourteen 16-bit words");

// FLAGS bits.
constexpr uint16_t CPU_FLAG_CF = 0x0001;
constexpr uint16_t CPU_FLAG_PF = 0x0004;
constexpr uint16_t CPU_FLAG_AF = 0x0010;
constexpr uint16_t CPU_FLAG_ZF = 0x0040;
constexpr uint16_t CPU_FLAG_SF = 0x0080;
constexpr uint16_t CPU_FLAG_TF = 0x0100;
constexpr uint16_t CPU_FLAG_IF = 0x0200;
constexpr uint16_t CPU_FLAG_DF = 0x0400;
constexpr uint16_t CPU_FLAG_OF = 0x0800;
// Bits that always read 1 (bit 1, bits 12-15) and the bits FLAGS can hold.
constexpr uint16_t CPU_FLAGS_FIXED = 0xF002;
constexpr uint16_t CPU_FLAGS_WRITABLE = 0x0FD5;

// Reset state: CS:IP = FFFF:0000, other registers 0, FLAGS = 0xF002, queue empty.
void cpu_reset();
// Runs one instruction, one iteration of a repeated string instruction, or one stretch
// of a halted processor; returns the step's processor clocks.
uint32_t cpu_step();
CpuRegisters* cpu_registers();

// The run loop: steps, each followed by bus_tick_timers with its clocks, until at
// least cycles clocks have passed; returns the clocks run. A halted step idles at most
// to the end of the budget.
uint32_t cpu_run(uint32_t cycles);

// Devices: adds clocks to the instruction in progress (a port write that makes a
// device work longer).
void cpu_add_clocks(int32_t count);

// Longest stretch of clocks one halted step may spend when no timer falls due sooner
// (at least 1). The run loop sets it to what is left of its budget.
void cpu_set_idle_limit(uint32_t clocks);

// State queries for tests and tools.
bool cpu_halted();
bool cpu_repeat_active();  // a repeated string instruction continues at the next step
// Instructions begun since the process started (a repeated string instruction counts
// once, however many iterations it runs): for benchmarks.
uint64_t cpu_instruction_count();

// Tests: with the fast paths off, every instruction byte goes through the prefetch queue
// one at a time and a repeated string instruction runs one iteration per step, the
// plain route whose results and clocks the fast paths must match. On after start-up.
void cpu_set_fast_paths(bool enabled);
