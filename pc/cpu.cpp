// Processor core (placeholder until the instruction set lands): holds the register
// file and the reset state; a step spends one clock.
#include "pc/cpu.h"

namespace {
CpuRegisters registers;
bool halted = false;
}  // namespace

void cpu_set_model(int) {}

void cpu_reset()
{
    registers = CpuRegisters{};
    registers.cs = 0xFFFF;
    registers.flags = CPU_FLAGS_FIXED;
    halted = false;
}

uint32_t cpu_step()
{
    return 1;
}

CpuRegisters* cpu_registers()
{
    return &registers;
}

void cpu_add_clocks(int32_t) {}
void cpu_set_idle_limit(uint32_t) {}
bool cpu_halted()
{
    return halted;
}
bool cpu_repeat_active()
{
    return false;
}
