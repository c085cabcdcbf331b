// The opcode table, assembled from the instruction families' opcode lists, the group
// opcodes whose reg field picks a handler of another family, and the ModRM table.
#include "pc/cpu/cpu_decode.h"
#include "pc/cpu/cpu_alu.h"

#include <array>
#include <cstddef>

namespace {

// Members 2-7 of each group, which read their operands from cpu.op (members 0 and 1
// are the group's template arguments).
const CpuHandler kGroupF6[6] = {cpu_op_not8, cpu_op_neg8, cpu_op_mul8, cpu_op_imul8, cpu_op_div8, cpu_op_idiv8};
const CpuHandler kGroupF7[6] = {cpu_op_not16, cpu_op_neg16, cpu_op_mul16, cpu_op_imul16, cpu_op_div16, cpu_op_idiv16};
// FE with reg 2-7 runs the FF forms on a word operand.
const CpuHandler kGroupFF[6] = {cpu_op_call_near_rm, cpu_op_call_far_mem, cpu_op_jmp_near_rm,
                                cpu_op_jmp_far_mem,  cpu_op_push_rm16,    cpu_op_push_rm16};

// A group opcode: the reg field chooses the member and the group clock table the base
// clocks (the opcode's own base clocks are 0). The negate-quotient latch, set by a REP
// prefix before F6 or F7, lasts for this one instruction.
template <auto First, auto Second, const CpuHandler (&Others)[6], const uint16_t (&Clocks)[8]>
void group_member(const CpuOperands& op)
{
    // Members 0 and 1 (the common INC and DEC of FE and FF, TEST of F6 and F7) are
    // inlined with the operands in registers; the rest read them from cpu.op.
    switch (op.reg) {
    case 0:
        First(op);
        break;
    case 1:
        Second(op);
        break;
    default:
        cpu.op = op;
        Others[op.reg - 2]();
        break;
    }
    cpu.clocks += Clocks[op.reg];
    cpu.negate_quotient = 0;
}

template <CpuForm F, auto First, auto Second, const CpuHandler (&Others)[6], const uint16_t (&Clocks)[8]>
const uint8_t* group(const uint8_t* operands)
{
    return cpu_decode_and_execute<F, group_member<First, Second, Others, Clocks>>(operands);
}

constexpr CpuOpcodeRange kGroups[] = {
    {0xF6, 0xF6, group<CpuForm::GroupF6, cpu_op_test_rm_imm8, cpu_op_test_rm_imm8, kGroupF6, cpu_group_clocks_f6>},
    {0xF7, 0xF7, group<CpuForm::GroupF7, cpu_op_test_rm_imm16, cpu_op_test_rm_imm16, kGroupF7, cpu_group_clocks_f7>},
    {0xFE, 0xFE, group<CpuForm::GroupFE, cpu_op_inc_rm8, cpu_op_dec_rm8, kGroupFF, cpu_group_clocks_fe>},
    {0xFF, 0xFF, group<CpuForm::GroupFF, cpu_op_inc_rm16, cpu_op_dec_rm16, kGroupFF, cpu_group_clocks_ff>},
};

}  // namespace

std::span<const CpuOpcodeRange> cpu_group_opcodes()
{
    return kGroups;
}

// Filled at start-up from the families' lists. Every byte gets a handler; the
// undocumented aliases run as the opcode they stand for, with its clocks.
const std::array<CpuOpcode, 256> cpu_opcode_table = [] {
    std::array<CpuOpcode, 256> table{};
    for (const auto& family : {cpu_arith_opcodes(), cpu_shift_opcodes(), cpu_muldiv_opcodes(), cpu_transfer_opcodes(),
                               cpu_string_opcodes(), cpu_control_opcodes(), cpu_group_opcodes()}) {
        for (const CpuOpcodeRange& range : family) {
            for (int op = range.first; op <= range.last; ++op) {
                const CpuOpcodeHandler handler = range.per_register ? range.per_register[op & 7] : range.handler;
                table[op] = CpuOpcode{handler, static_cast<uint8_t>(op), 0, cpu_base_clocks[op]};
            }
        }
    }
    for (const CpuOpcodeRange& range : cpu_prefix_opcodes()) {
        for (int op = range.first; op <= range.last; ++op) {
            table[op] = CpuOpcode{range.handler, static_cast<uint8_t>(op), 1, 0};
        }
    }
    for (int op = 0; op < 256; ++op) {
        if (cpu_alias_map[op] != op) {
            table[op] = table[cpu_alias_map[op]];
        }
    }
    return table;
}();

namespace {

constexpr uint8_t kZeroOffset = offsetof(CpuState, zero_word) - offsetof(CpuState, regs);

// Base and index register of each rm (the zero word where there is none).
constexpr uint8_t kBaseOffsets[8] = {offsetof(CpuRegisters, bx), offsetof(CpuRegisters, bx), offsetof(CpuRegisters, bp),
                                     offsetof(CpuRegisters, bp), offsetof(CpuRegisters, si), offsetof(CpuRegisters, di),
                                     offsetof(CpuRegisters, bp), offsetof(CpuRegisters, bx)};
constexpr uint8_t kIndexOffsets[8] = {offsetof(CpuRegisters, si),
                                      offsetof(CpuRegisters, di),
                                      offsetof(CpuRegisters, si),
                                      offsetof(CpuRegisters, di),
                                      kZeroOffset,
                                      kZeroOffset,
                                      kZeroOffset,
                                      kZeroOffset};

}  // namespace

// Effective-address forms by ModRM byte: [BX+SI] ... [BX] with no, 8- or 16-bit
// displacement (+4 clocks), the direct address (mod 0, rm 6), or a register (mod 3).
const std::array<CpuModrm, 256> cpu_modrm_table = [] {
    std::array<CpuModrm, 256> t{};
    for (int modrm = 0; modrm < 256; ++modrm) {
        const int mod = modrm >> 6;
        const int rm = modrm & 7;
        CpuModrm& info = t[modrm];
        info.stack_based = (rm == 2 || rm == 3 || (rm == 6 && mod != 0)) ? 1 : 0;
        if (mod == 3) {
            continue;
        }
        info.base_offset = kBaseOffsets[rm];
        info.index_offset = kIndexOffsets[rm];
        info.ea_clocks = cpu_ea_clocks[rm];
        if (mod == 0 && rm == 6) {
            info.displacement_bytes = 2;  // the direct address alone
            info.base_offset = kZeroOffset;
        } else if (mod != 0) {
            info.displacement_bytes = static_cast<uint8_t>(mod);
            info.ea_clocks = static_cast<uint8_t>(info.ea_clocks + cpu_ea_displacement_clocks);
        }
    }
    return t;
}();
