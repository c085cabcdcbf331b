// Instruction decoder: what follows each opcode in the instruction stream and which
// handler runs it, and the ModRM byte with its effective address. Inline: the step
// decodes every instruction.
#pragma once

#include "pc/cpu_internal.h"

#include <array>

// What the decoder takes from the instruction stream after the opcode.
enum class CpuForm : uint8_t {
    None,
    Register,       // opcode register = low three bits
    RegisterImm8,   // B0-B7
    RegisterImm16,  // B8-BF
    ModRM,
    Imm8,
    Imm16,
    ModRMImm8,      // C6
    ModRMImm16,     // C7
    FarPointer,     // 9A, EA: offset, then segment
    SegmentReg,     // 06-1F, 0F: PUSH/POP of a segment register
    Group1Byte,     // 80, 82
    Group1Word,     // 81
    Group1Signed,   // 83: imm8 sign-extended into imm16
    Shift1,         // D0, D1
    ShiftCl,        // D2, D3
    GroupF6,
    GroupF7,
    GroupFE,
    GroupFF,
};

// One entry per opcode byte as fetched; aliases carry the opcode they stand for.
struct CpuOpcode {
    CpuHandler handler = nullptr;
    CpuForm form = CpuForm::None;
    uint8_t opcode = 0;        // after the alias map
    uint16_t base_clocks = 0;  // of the aliased opcode
};

// What a ModRM byte implies for the effective address.
struct CpuModrm {
    uint8_t stack_based = 0;      // BP-based: the stack segment latch
    uint8_t displacement_bytes = 0;
    uint8_t ea_clocks = 0;
    uint8_t base_offset = 0;      // register byte offsets of the base and index (or the zero word)
    uint8_t index_offset = 0;
};

extern const std::array<CpuOpcode, 256> cpu_opcode_table;
extern const std::array<CpuModrm, 256> cpu_modrm_table;
extern const CpuHandler cpu_group_f6_handlers[8];
extern const CpuHandler cpu_group_f7_handlers[8];
extern const CpuHandler cpu_group_fe_handlers[8];
extern const CpuHandler cpu_group_ff_handlers[8];

inline uint16_t cpu_reg16_at(uint8_t offset)
{
    return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(&cpu.regs) + offset);
}

// Reads and decodes a ModRM byte with its displacement: mod, reg, rm, the effective
// address and its segment; adds the EA clocks.
inline void cpu_decode_modrm()
{
    const uint8_t modrm = cpu_fetch_byte();
    const CpuModrm& info = cpu_modrm_table[modrm];
    cpu.mod = modrm >> 6;
    cpu.reg = (modrm >> 3) & 7;
    cpu.rm = modrm & 7;
    cpu.ea_segment = info.stack_based ? cpu.stack_segment : cpu.data_segment;
    cpu.ea_clocks = info.ea_clocks;
    if (cpu.mod == 3) {
        cpu.ea = 0;  // a register operand; memory-only instructions then use offset 0
        cpu.displacement = 0;
        return;
    }
    uint16_t displacement = 0;
    if (info.displacement_bytes == 1) {
        displacement = static_cast<uint16_t>(static_cast<int8_t>(cpu_fetch_byte()));
    } else if (info.displacement_bytes == 2) {
        displacement = cpu_fetch_word();
    }
    cpu.displacement = displacement;
    cpu.ea = static_cast<uint16_t>(cpu_reg16_at(info.base_offset) + cpu_reg16_at(info.index_offset) + displacement);
    cpu.clocks += info.ea_clocks;
}

inline void cpu_decode_group(const CpuHandler (&handlers)[8], const uint16_t (&clocks)[8])
{
    cpu_decode_modrm();
    cpu.handler = handlers[cpu.reg];
    cpu.base_clocks = clocks[cpu.reg];
}

// Decodes the rest of the instruction after the opcode byte: maps the alias, fills the
// latches, chooses the handler and the base clocks, and adds the EA clocks.
inline void cpu_decode(uint8_t opcode_byte)
{
    const CpuOpcode& entry = cpu_opcode_table[opcode_byte];
    const uint8_t op = entry.opcode;
    cpu.opcode = op;
    cpu.handler = entry.handler;
    cpu.base_clocks = entry.base_clocks;
    switch (entry.form) {
    case CpuForm::None:
        break;
    case CpuForm::Register:
        cpu.opcode_reg = op & 7;
        break;
    case CpuForm::RegisterImm8:
        cpu.opcode_reg = op & 7;
        cpu.imm8 = cpu_fetch_byte();
        break;
    case CpuForm::RegisterImm16:
        cpu.opcode_reg = op & 7;
        cpu.imm16 = cpu_fetch_word();
        break;
    case CpuForm::ModRM:
        cpu_decode_modrm();
        break;
    case CpuForm::Imm8:
        cpu.imm8 = cpu_fetch_byte();
        break;
    case CpuForm::Imm16:
        cpu.imm16 = cpu_fetch_word();
        break;
    case CpuForm::ModRMImm8:
        cpu_decode_modrm();
        cpu.imm8 = cpu_fetch_byte();
        break;
    case CpuForm::ModRMImm16:
        cpu_decode_modrm();
        cpu.imm16 = cpu_fetch_word();
        break;
    case CpuForm::FarPointer:
        cpu.imm16 = cpu_fetch_word();
        cpu.far_segment = cpu_fetch_word();
        break;
    case CpuForm::SegmentReg:
        cpu.push_pop_segment = (op >> 3) & 3;
        break;
    case CpuForm::Group1Byte:
        cpu_decode_modrm();
        cpu.imm8 = cpu_fetch_byte();
        cpu.handler = cpu_group1_handlers[cpu.reg];
        break;
    case CpuForm::Group1Word:
        cpu_decode_modrm();
        cpu.imm16 = cpu_fetch_word();
        cpu.handler = cpu_group1_handlers[8 + cpu.reg];
        break;
    case CpuForm::Group1Signed:
        cpu_decode_modrm();
        cpu.imm16 = static_cast<uint16_t>(static_cast<int8_t>(cpu_fetch_byte()));
        cpu.handler = cpu_group1_handlers[8 + cpu.reg];
        break;
    case CpuForm::Shift1:
        cpu_decode_modrm();
        cpu.shift_count = 1;
        break;
    case CpuForm::ShiftCl:
        cpu_decode_modrm();
        cpu.shift_count = static_cast<uint8_t>(cpu.regs.cx);
        break;
    case CpuForm::GroupF6:
        cpu_decode_group(cpu_group_f6_handlers, cpu_group_clocks_f6);
        if (cpu.reg < 2) {
            cpu.imm8 = cpu_fetch_byte();
        }
        break;
    case CpuForm::GroupF7:
        cpu_decode_group(cpu_group_f7_handlers, cpu_group_clocks_f7);
        if (cpu.reg < 2) {
            cpu.imm16 = cpu_fetch_word();
        }
        break;
    case CpuForm::GroupFE:
        cpu_decode_group(cpu_group_fe_handlers, cpu_group_clocks_fe);
        break;
    case CpuForm::GroupFF:
        cpu_decode_group(cpu_group_ff_handlers, cpu_group_clocks_ff);
        break;
    }
}
