// The 8088's 4-byte prefetch queue at the end of a step (refilled from the idle clocks,
// or emptied after a transfer of control), and reading an instruction's bytes straight
// from memory while every queued byte equals memory. The queue's state and the
// byte-by-byte fetch are in cpu_internal.h.
#pragma once

#include "pc/cpu/cpu_internal.h"

#include <algorithm>

// count (up to 4) code bytes from CS:(IP + first) on, as a little-endian word.
uint32_t cpu_read_code_bytes(uint32_t first, uint32_t count);

// Copied queue bytes that still equal memory are as good as bytes read from it: the
// queue reads memory again. False (and the copies stay) when a byte differs.
bool cpu_queue_uncopy();

// Looks up the page of CS:IP for cpu_begin_direct_fetch and opens the code window
// there, or sets cpu.code to null when the instruction cannot be read straight.
void cpu_open_code_window();

// Empties the code window (the memory map or the fast paths may change).
inline void cpu_close_code_window()
{
    cpu.window_first_ip = CPU_NO_WINDOW;
    cpu.window_span = 0;
}

// Whether code (cpu.code) is set and at most code_limit (a null code wraps to the top
// and fails): the next instruction can be read straight from memory at cpu.code.
inline bool cpu_code_at_next_instruction(const uint8_t* code = cpu.code)
{
    return reinterpret_cast<uintptr_t>(code) - 1 < reinterpret_cast<uintptr_t>(cpu.code_limit);
}

// Points cpu.code at CS:IP when it lies in the code window (cpu.code is left as it
// was otherwise). cpu.code_limit already marks the window's end.
inline bool cpu_enter_code_window()
{
    const uint8_t* const code = cpu_code_window_at(cpu.regs.ip);
    if (code != nullptr) {
        cpu.code = code;
        return true;
    }
    return false;
}

// Reads the instruction starting at CS:IP straight from memory when all its bytes can
// be: every queued byte equals memory (none was copied, or the copies still match), and
// the longest instruction fits in the directly mapped page and in the code segment.
// After an instruction that did not transfer control, cpu.code already points there;
// after a jump inside the code window the host byte follows from IP. Copying the queue
// clears cpu.code, so a set cpu.code also means that no queued byte is a copy.
inline void cpu_begin_direct_fetch()
{
    if (cpu_code_at_next_instruction()) {
        return;
    }
    if (cpu.queue_copied && !cpu_queue_uncopy()) {
        cpu.code = nullptr;
        return;
    }
    if (!cpu_enter_code_window()) {
        cpu_open_code_window();
    }
}

// Fills the queue from the step's idle clocks (clocks above bus_clocks), 2 bus clocks a
// byte (so never making the step longer): each byte from CS:(IP + queue length), up to
// 4 queued. code is cpu.code; answers cpu.code afterwards.
inline const uint8_t* cpu_refill_queue(uint32_t clocks, uint32_t bus_clocks, const uint8_t* code)
{
    const uint32_t length = cpu.queue_length;
    const uint32_t idle_bytes = (clocks - bus_clocks) / cpu_bus_clocks_per_byte;
    const uint32_t filled = length + idle_bytes < 4 ? length + idle_bytes : 4;
    if (cpu_code_at_next_instruction(code)) {
        cpu.queue_length = filled;  // no copies, and IP leaves room for 4 bytes in the segment
        return code;
    }
    if (filled == length) {
        return code;
    }
    if (cpu.regs.ip + filled > 0x10000) {
        cpu_queue_materialize();  // the queue wraps in its segment: keep real bytes
        cpu.queue_copied = 1;
        cpu.code = nullptr;
    }
    if (cpu.queue_copied) {
        cpu.queue_bytes |= cpu_read_code_bytes(length, filled - length) << (8 * length);
    }
    cpu.queue_length = filled;
    return cpu.code;
}

// The end of a step: the queue empties after a transfer of control (which has pointed
// cpu.code at its target already, see cpu_jump), or else refills. The step lasts the
// larger of its execution clocks (cpu.clocks plus base_clocks) and bus clocks. code is
// cpu.code, and then cpu.code as the step ends.
inline uint32_t cpu_finish_step(const uint8_t*& code, uint32_t base_clocks = 0)
{
    const uint32_t clocks = cpu.clocks + base_clocks;
    const uint32_t bus_clocks = cpu.bus_clocks;
    if (cpu.flush) {
        cpu.flush = 0;
        cpu.queue_bytes = 0;
        cpu.queue_length = 0;
        cpu.queue_copied = 0;
    } else if (clocks > bus_clocks) {
        code = cpu_refill_queue(clocks, bus_clocks, code);
        return clocks;
    }
    return clocks > bus_clocks ? clocks : bus_clocks;
}

inline uint32_t cpu_finish_step()
{
    const uint8_t* code = cpu.code;
    return cpu_finish_step(code);
}
