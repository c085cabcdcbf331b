// Arithmetic and logic instructions: the eight two-operand operations in all their
// encodings, TEST, NOT, NEG, INC and DEC.
#include "pc/cpu/cpu_alu.h"
#include "pc/cpu/cpu_decode.h"

#include <array>
#include <iterator>

namespace {

// Handlers take operands the decoder has already picked out, pass them to the cpu_alu helpers for
// the result and the flags, store the result unless the operation only compares or tests, and
// charge extra clocks for a memory operand. A read-only r/m operand goes through cpu_read_rm and
// cpu_add_memory_extra, one that is written back through cpu_modify_rm with a lambda. The opcode
// rows are joined at compile time into one table, which cpu_arith_opcodes hands out. The functions
// after it serve shared group opcodes; those without parameters count on the r/m operand having
// been decoded beforehand.
constexpr uint32_t kOpCmp = 7;

// 00-3D: the operation is opcode bits 3-5 (ADD OR ADC SBB AND SUB XOR CMP); one
// instantiation per operation. CMP only sets the flags.
template <uint32_t Op>
void cpu_op_alu_rm_reg8(const CpuOperands& op)
{
    // The lambda below captures this copy, so the source keeps its old value even when both
    // operands name the same register, as in ADD AL,AL.
    const uint8_t source = *cpu_reg8_ptr(op.reg);
    // Op is a template constant, so each instantiation takes one fixed branch. CMP needs the read
    // path because cpu_modify_rm8 would store the difference over the operand.
    if (Op == kOpCmp) {
        cpu_alu_op8(Op, cpu_read_rm8(op), source);
        cpu_add_memory_extra(cpu_mem_extra_alu_reg_rm, op);
    } else {
        cpu_modify_rm8(
            cpu_mem_extra_alu_rm_reg, [source](uint8_t value) { return cpu_alu_op8(Op, value, source); }, op);
    }
}

template <uint32_t Op>
void cpu_op_alu_rm_reg16(const CpuOperands& op)
{
    const uint16_t source = *cpu_reg16_ptr(op.reg);
    if (Op == kOpCmp) {
        cpu_alu_op16(Op, cpu_read_rm16(op), source);
        cpu_add_memory_extra(cpu_mem_extra_alu_reg_rm, op);
    } else {
        cpu_modify_rm16(
            cpu_mem_extra_alu_rm_reg, [source](uint16_t value) { return cpu_alu_op16(Op, value, source); }, op);
    }
}

template <uint32_t Op>
void cpu_op_alu_reg_rm8(const CpuOperands& op)
{
    uint8_t* reg = cpu_reg8_ptr(op.reg);
    // The register is the left operand here, which matters for SUB, SBB and CMP: with AL = 5 and
    // an r/m byte of 3, SUB leaves 2 in AL.
    const uint8_t result = cpu_alu_op8(Op, *reg, cpu_read_rm8(op));
    if (Op != kOpCmp) {
        *reg = result;
    }
    // The r/m operand is only read in this direction, so CMP and the other seven operations share
    // one charge.
    cpu_add_memory_extra(cpu_mem_extra_alu_reg_rm, op);
}

template <uint32_t Op>
void cpu_op_alu_reg_rm16(const CpuOperands& op)
{
    uint16_t* reg = cpu_reg16_ptr(op.reg);
    const uint16_t result = cpu_alu_op16(Op, *reg, cpu_read_rm16(op));
    if (Op != kOpCmp) {
        *reg = result;
    }
    cpu_add_memory_extra(cpu_mem_extra_alu_reg_rm, op);
}

template <uint32_t Op>
void cpu_op_alu_al_imm8(const CpuOperands& op)
{
    // Register number 0 is AL. Neither operand is in memory, so there is no memory charge to add.
    uint8_t* al = cpu_reg8_ptr(0);
    const uint8_t result = cpu_alu_op8(Op, *al, op.imm8);
    if (Op != kOpCmp) {
        *al = result;
    }
}

template <uint32_t Op>
void cpu_op_alu_ax_imm16(const CpuOperands& op)
{
    const uint16_t result = cpu_alu_op16(Op, cpu.regs.ax, op.imm16);
    if (Op != kOpCmp) {
        cpu.regs.ax = result;
    }
}

// 80-83: the operation is the reg field.
template <uint32_t Op>
void group1_byte(const CpuOperands& op)
{
    const uint8_t source = op.imm8;
    if (Op == kOpCmp) {
        cpu_alu_op8(Op, cpu_read_rm8(op), source);
        cpu_add_memory_extra(cpu_mem_extra_cmp_rm_imm, op);
    } else {
        cpu_modify_rm8(
            cpu_mem_extra_alu_rm_imm, [source](uint8_t value) { return cpu_alu_op8(Op, value, source); }, op);
    }
}

template <uint32_t Op>
void group1_word(const CpuOperands& op)
{
    // Opcodes 81 and 83 share this handler and it looks at imm16 alone, so the form used for 83
    // has to deliver its byte already sign-extended: FF must arrive as FFFF for ADD to subtract 1.
    const uint16_t source = op.imm16;
    if (Op == kOpCmp) {
        cpu_alu_op16(Op, cpu_read_rm16(op), source);
        cpu_add_memory_extra(cpu_mem_extra_cmp_rm_imm, op);
    } else {
        cpu_modify_rm16(
            cpu_mem_extra_alu_rm_imm, [source](uint16_t value) { return cpu_alu_op16(Op, value, source); }, op);
    }
}

// A switch rather than a table of handlers, so that each operation is inlined into the
// decoder's register and memory copies.
void cpu_op_group1_byte(const CpuOperands& op)
{
    // The mask limits the value to 0-7, so the default case stands for 7 alone, which is CMP.
    switch (op.reg & 7) {
    case 0:
        group1_byte<0>(op);
        break;
    case 1:
        group1_byte<1>(op);
        break;
    case 2:
        group1_byte<2>(op);
        break;
    case 3:
        group1_byte<3>(op);
        break;
    case 4:
        group1_byte<4>(op);
        break;
    case 5:
        group1_byte<5>(op);
        break;
    case 6:
        group1_byte<6>(op);
        break;
    default:
        group1_byte<7>(op);
        break;
    }
}

void cpu_op_group1_word(const CpuOperands& op)
{
    switch (op.reg & 7) {
    case 0:
        group1_word<0>(op);
        break;
    case 1:
        group1_word<1>(op);
        break;
    case 2:
        group1_word<2>(op);
        break;
    case 3:
        group1_word<3>(op);
        break;
    case 4:
        group1_word<4>(op);
        break;
    case 5:
        group1_word<5>(op);
        break;
    case 6:
        group1_word<6>(op);
        break;
    default:
        group1_word<7>(op);
        break;
    }
}

void cpu_op_test_rm_reg8(const CpuOperands& op)
{
    // TEST is an AND whose result is dropped, so the operand takes the read path and keeps its
    // value.
    cpu_alu_and8(cpu_read_rm8(op), *cpu_reg8_ptr(op.reg));
    cpu_add_memory_extra(cpu_mem_extra_test_rm_reg, op);
}

void cpu_op_test_rm_reg16(const CpuOperands& op)
{
    cpu_alu_and16(cpu_read_rm16(op), *cpu_reg16_ptr(op.reg));
    cpu_add_memory_extra(cpu_mem_extra_test_rm_reg, op);
}

void cpu_op_test_al_imm8(const CpuOperands& op)
{
    cpu_alu_and8(*cpu_reg8_ptr(0), op.imm8);
}

void cpu_op_test_ax_imm16(const CpuOperands& op)
{
    cpu_alu_and16(cpu.regs.ax, op.imm16);
}

void cpu_op_inc_r16(const CpuOperands& op)
{
    // INC and DEC leave CF unchanged on this processor, so they cannot be replaced by an ADD or
    // SUB of 1.
    uint16_t* reg = cpu_reg16_ptr(op.reg);
    *reg = cpu_alu_inc16(*reg);
}

void cpu_op_dec_r16(const CpuOperands& op)
{
    uint16_t* reg = cpu_reg16_ptr(op.reg);
    *reg = cpu_alu_dec16(*reg);
}

// Each row starts with its first and last opcode. The two register rows cover eight opcodes each,
// so they leave the single handler null and give a set of handlers instead. 82 repeats 80, while
// 83 differs from 81 only in how the immediate is decoded.
constexpr CpuOpcodeRange kOthers[] = {
    {0x40, 0x47, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_inc_r16>},
    {0x48, 0x4F, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_dec_r16>},
    {0x80, 0x80, cpu_instruction<CpuForm::Group1Byte, cpu_op_group1_byte>},
    {0x81, 0x81, cpu_instruction<CpuForm::Group1Word, cpu_op_group1_word>},
    {0x82, 0x82, cpu_instruction<CpuForm::Group1Byte, cpu_op_group1_byte>},
    {0x83, 0x83, cpu_instruction<CpuForm::Group1Signed, cpu_op_group1_word>},
    {0x84, 0x84, cpu_instruction<CpuForm::ModRM, cpu_op_test_rm_reg8>},
    {0x85, 0x85, cpu_instruction<CpuForm::ModRM, cpu_op_test_rm_reg16>},
    {0xA8, 0xA8, cpu_instruction<CpuForm::Imm8, cpu_op_test_al_imm8>},
    {0xA9, 0xA9, cpu_instruction<CpuForm::Imm16, cpu_op_test_ax_imm16>},
};

// The six encodings of operation Op at opcodes Op * 8 to Op * 8 + 5.
template <uint32_t Op>
constexpr std::array<CpuOpcodeRange, 6> alu_encodings()
{
    // For CMP, 7 * 8 gives 38, so its rows are 38-3D. The two opcodes left in each block of eight
    // belong to other instructions; 3E, for instance, is a prefix.
    constexpr uint8_t base = Op * 8;
    return {{
        {base + 0, base + 0, cpu_instruction<CpuForm::ModRM, cpu_op_alu_rm_reg8<Op>>},
        {base + 1, base + 1, cpu_instruction<CpuForm::ModRM, cpu_op_alu_rm_reg16<Op>>},
        {base + 2, base + 2, cpu_instruction<CpuForm::ModRM, cpu_op_alu_reg_rm8<Op>>},
        {base + 3, base + 3, cpu_instruction<CpuForm::ModRM, cpu_op_alu_reg_rm16<Op>>},
        {base + 4, base + 4, cpu_instruction<CpuForm::Imm8, cpu_op_alu_al_imm8<Op>>},
        {base + 5, base + 5, cpu_instruction<CpuForm::Imm16, cpu_op_alu_ax_imm16<Op>>},
    }};
}

constexpr auto kOpcodes = [] {
    // Eight operations with six rows each plus the ten rows of kOthers make 58. Dropping an append
    // call without shrinking the size would leave empty rows at the end that claim opcode 0.
    std::array<CpuOpcodeRange, 8 * 6 + std::size(kOthers)> table{};
    size_t n = 0;
    auto append = [&](const auto& ranges) {
        for (const CpuOpcodeRange& range : ranges) {
            table[n++] = range;
        }
    };
    append(alu_encodings<0>());
    append(alu_encodings<1>());
    append(alu_encodings<2>());
    append(alu_encodings<3>());
    append(alu_encodings<4>());
    append(alu_encodings<5>());
    append(alu_encodings<6>());
    append(alu_encodings<7>());
    append(kOthers);
    return table;
}();

}  // namespace

std::span<const CpuOpcodeRange> cpu_arith_opcodes()
{
    // The span points at a constant with static storage, so it stays valid for the whole run.
    return kOpcodes;
}

// Members of the F6, F7, FE and FF groups.

void cpu_op_test_rm_imm8(const CpuOperands& op)
{
    cpu_alu_and8(cpu_read_rm8(op), op.imm8);
    cpu_add_memory_extra(cpu_mem_extra_test_rm_imm, op);
}

void cpu_op_test_rm_imm16(const CpuOperands& op)
{
    cpu_alu_and16(cpu_read_rm16(op), op.imm16);
    cpu_add_memory_extra(cpu_mem_extra_test_rm_imm, op);
}

void cpu_op_not8()
{
    // No cpu_alu helper is involved, so NOT leaves the flags as they were. The cast drops the
    // upper bits that integer promotion adds: 0F inverts to FFFFFFF0 and is stored as F0.
    cpu_modify_rm8(cpu_mem_extra_not_neg, [](uint8_t value) { return static_cast<uint8_t>(~value); });
}

void cpu_op_not16()
{
    cpu_modify_rm16(cpu_mem_extra_not_neg, [](uint16_t value) { return static_cast<uint16_t>(~value); });
}

void cpu_op_neg8()
{
    // NEG is a subtraction from zero and takes its flags from it: 1 becomes FF with a borrow, and
    // 80 stays 80 because +128 does not fit in a signed byte.
    cpu_modify_rm8(cpu_mem_extra_not_neg, [](uint8_t value) { return cpu_alu_sub8(0, value); });
}

void cpu_op_neg16()
{
    cpu_modify_rm16(cpu_mem_extra_not_neg, [](uint16_t value) { return cpu_alu_sub16(0, value); });
}
