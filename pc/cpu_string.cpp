// String instructions. Each handler moves one element; the step repeats it under a
// REP or REPNE prefix, one element per step. The source is data segment:SI (a segment
// prefix applies), the destination always ES:DI.
#include "pc/cpu_alu.h"
#include "pc/cpu_decode.h"

namespace {

// Element step: +size with DF clear, -size with DF set, wrapping at 16 bits.
uint16_t advance(uint16_t index, uint16_t size)
{
    return static_cast<uint16_t>(cpu_flag(CPU_FLAG_DF) ? index - size : index + size);
}

void cpu_op_movsb()
{
    cpu_mem_write8(CPU_SEG_ES, cpu.regs.di, cpu_mem_read8(cpu.data_segment, cpu.regs.si));
    cpu.regs.si = advance(cpu.regs.si, 1);
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_movsw()
{
    cpu_mem_write16(CPU_SEG_ES, cpu.regs.di, cpu_mem_read16(cpu.data_segment, cpu.regs.si));
    cpu.regs.si = advance(cpu.regs.si, 2);
    cpu.regs.di = advance(cpu.regs.di, 2);
}

// The destination is read first; the flags are those of source - destination.
void cpu_op_cmpsb()
{
    const uint8_t destination = cpu_mem_read8(CPU_SEG_ES, cpu.regs.di);
    const uint8_t source = cpu_mem_read8(cpu.data_segment, cpu.regs.si);
    cpu_alu_sub8(source, destination);
    cpu.regs.si = advance(cpu.regs.si, 1);
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_cmpsw()
{
    const uint16_t destination = cpu_mem_read16(CPU_SEG_ES, cpu.regs.di);
    const uint16_t source = cpu_mem_read16(cpu.data_segment, cpu.regs.si);
    cpu_alu_sub16(source, destination);
    cpu.regs.si = advance(cpu.regs.si, 2);
    cpu.regs.di = advance(cpu.regs.di, 2);
}

void cpu_op_stosb()
{
    cpu_mem_write8(CPU_SEG_ES, cpu.regs.di, static_cast<uint8_t>(cpu.regs.ax));
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_stosw()
{
    cpu_mem_write16(CPU_SEG_ES, cpu.regs.di, cpu.regs.ax);
    cpu.regs.di = advance(cpu.regs.di, 2);
}

void cpu_op_lodsb()
{
    *cpu_reg8_ptr(0) = cpu_mem_read8(cpu.data_segment, cpu.regs.si);
    cpu.regs.si = advance(cpu.regs.si, 1);
}

void cpu_op_lodsw()
{
    cpu.regs.ax = cpu_mem_read16(cpu.data_segment, cpu.regs.si);
    cpu.regs.si = advance(cpu.regs.si, 2);
}

void cpu_op_scasb()
{
    cpu_alu_sub8(static_cast<uint8_t>(cpu.regs.ax), cpu_mem_read8(CPU_SEG_ES, cpu.regs.di));
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_scasw()
{
    cpu_alu_sub16(cpu.regs.ax, cpu_mem_read16(CPU_SEG_ES, cpu.regs.di));
    cpu.regs.di = advance(cpu.regs.di, 2);
}

// No operands: a repetition re-runs the handler as it is.
constexpr CpuOpcodeRange kOpcodes[] = {
    {0xA4, 0xA4, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_movsb>},
    {0xA5, 0xA5, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_movsw>},
    {0xA6, 0xA6, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_cmpsb>},
    {0xA7, 0xA7, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_cmpsw>},
    {0xAA, 0xAA, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_stosb>},
    {0xAB, 0xAB, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_stosw>},
    {0xAC, 0xAC, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_lodsb>},
    {0xAD, 0xAD, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_lodsw>},
    {0xAE, 0xAE, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_scasb>},
    {0xAF, 0xAF, CpuForm::None, cpu_instruction<CpuForm::None, cpu_op_scasw>},
};

}  // namespace

std::span<const CpuOpcodeRange> cpu_string_opcodes()
{
    return kOpcodes;
}
