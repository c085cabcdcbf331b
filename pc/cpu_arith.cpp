// Arithmetic and logic instructions: the eight two-operand operations in all their
// encodings, TEST, NOT, NEG, INC and DEC.
#include "pc/cpu_alu.h"

namespace {

// Carries out the arithmetic and logic instructions on operands the decoder has already left in
// the shared cpu state. A typical handler reads its operands, passes them to a cpu_alu function
// and writes the result back, while compare and test drop the result. Handlers with a ModRM
// operand finish by passing a clock count to cpu_add_memory_extra; the accumulator and
// single-register forms do not. Decoding must come first, because the handlers fetch nothing from
// the instruction stream themselves.
constexpr uint32_t kOpCmp = 7;

// The operation of encodings 00-3D: opcode bits 3-5.
uint32_t opcode_operation()
{
    // Opcode 0x39 gives 7, compare, and 0x2B gives 5, subtract.
    return (cpu.opcode >> 3) & 7;
}

// Opcodes 80-83 keep the operation in the ModRM reg field, so it arrives as a template argument
// through the handler table; opcode_operation would answer 0 for all four.
template <uint32_t Op>
void group1_byte()
{
    const uint8_t result = cpu_alu_op8(Op, cpu_read_rm8(), cpu.imm8);
    if (Op != kOpCmp) {
        cpu_write_rm8(result);
    }
    cpu_add_memory_extra(Op == kOpCmp ? 10 : 19);
}

template <uint32_t Op>
void group1_word()
{
    const uint16_t result = cpu_alu_op16(Op, cpu_read_rm16(), cpu.imm16);
    if (Op != kOpCmp) {
        cpu_write_rm16(result);
    }
    cpu_add_memory_extra(Op == kOpCmp ? 10 : 19);
}

}  // namespace

// 80-83 by reg: byte forms 0-7, word forms 8-15 (83 arrives with its byte sign-extended).
const CpuHandler cpu_group1_handlers[16] = {
    group1_byte<0>, group1_byte<1>, group1_byte<2>, group1_byte<3>,
    group1_byte<4>, group1_byte<5>, group1_byte<6>, group1_byte<7>,
    group1_word<0>, group1_word<1>, group1_word<2>, group1_word<3>,
    group1_word<4>, group1_word<5>, group1_word<6>, group1_word<7>,
};

void cpu_op_alu_rm_reg8()
{
    const uint32_t op = opcode_operation();
    const uint8_t result = cpu_alu_op8(op, cpu_read_rm8(), *cpu_reg8_ptr(cpu.reg));
    if (op != kOpCmp) {
        cpu_write_rm8(result);
    }
    cpu_add_memory_extra(op == kOpCmp ? 10 : 21);
}

void cpu_op_alu_rm_reg16()
{
    const uint32_t op = opcode_operation();
    const uint16_t result = cpu_alu_op16(op, cpu_read_rm16(), *cpu_reg16_ptr(cpu.reg));
    if (op != kOpCmp) {
        cpu_write_rm16(result);
    }
    cpu_add_memory_extra(op == kOpCmp ? 10 : 21);
}

void cpu_op_alu_reg_rm8()
{
    const uint32_t op = opcode_operation();
    uint8_t* reg = cpu_reg8_ptr(cpu.reg);
    // The register is the left operand here, the reverse of cpu_op_alu_rm_reg8, and the order
    // decides the result of subtract, borrow and compare.
    const uint8_t result = cpu_alu_op8(op, *reg, cpu_read_rm8());
    if (op != kOpCmp) {
        *reg = result;
    }
    cpu_add_memory_extra(10);
}

void cpu_op_alu_reg_rm16()
{
    const uint32_t op = opcode_operation();
    uint16_t* reg = cpu_reg16_ptr(cpu.reg);
    const uint16_t result = cpu_alu_op16(op, *reg, cpu_read_rm16());
    if (op != kOpCmp) {
        *reg = result;
    }
    cpu_add_memory_extra(10);
}

void cpu_op_alu_al_imm8()
{
    const uint32_t op = opcode_operation();
    uint8_t* al = cpu_reg8_ptr(0);
    const uint8_t result = cpu_alu_op8(op, *al, cpu.imm8);
    if (op != kOpCmp) {
        *al = result;
    }
}

void cpu_op_alu_ax_imm16()
{
    const uint32_t op = opcode_operation();
    const uint16_t result = cpu_alu_op16(op, cpu.regs.ax, cpu.imm16);
    if (op != kOpCmp) {
        cpu.regs.ax = result;
    }
}

void cpu_op_test_rm_reg8()
{
    // TEST is an AND whose result is thrown away, so neither operand changes.
    cpu_alu_and8(cpu_read_rm8(), *cpu_reg8_ptr(cpu.reg));
    cpu_add_memory_extra(10);
}

void cpu_op_test_rm_reg16()
{
    cpu_alu_and16(cpu_read_rm16(), *cpu_reg16_ptr(cpu.reg));
    cpu_add_memory_extra(10);
}

void cpu_op_test_al_imm8()
{
    cpu_alu_and8(*cpu_reg8_ptr(0), cpu.imm8);
}

void cpu_op_test_ax_imm16()
{
    cpu_alu_and16(cpu.regs.ax, cpu.imm16);
}

void cpu_op_test_rm_imm8()
{
    cpu_alu_and8(cpu_read_rm8(), cpu.imm8);
    cpu_add_memory_extra(6);
}

void cpu_op_test_rm_imm16()
{
    cpu_alu_and16(cpu_read_rm16(), cpu.imm16);
    cpu_add_memory_extra(6);
}

void cpu_op_not8()
{
    // The complement is computed as an int, so the cast trims it: 0x0F becomes 0xF0. No ALU
    // function is called, since NOT leaves the flags alone.
    cpu_write_rm8(static_cast<uint8_t>(~cpu_read_rm8()));
    cpu_add_memory_extra(21);
}

void cpu_op_not16()
{
    cpu_write_rm16(static_cast<uint16_t>(~cpu_read_rm16()));
    cpu_add_memory_extra(21);
}

void cpu_op_neg8()
{
    // Negation is zero minus the operand: 1 becomes 0xFF, while 0x80 stays 0x80.
    cpu_write_rm8(cpu_alu_sub8(0, cpu_read_rm8()));
    cpu_add_memory_extra(21);
}

void cpu_op_neg16()
{
    cpu_write_rm16(cpu_alu_sub16(0, cpu_read_rm16()));
    cpu_add_memory_extra(21);
}

void cpu_op_inc_r16()
{
    // The register number is the opcode's low three bits: 0x43 selects 3, BX.
    uint16_t* reg = cpu_reg16_ptr(cpu.opcode_reg);
    *reg = cpu_alu_inc16(*reg);
}

void cpu_op_dec_r16()
{
    uint16_t* reg = cpu_reg16_ptr(cpu.opcode_reg);
    *reg = cpu_alu_dec16(*reg);
}

void cpu_op_inc_rm8()
{
    cpu_write_rm8(cpu_alu_inc8(cpu_read_rm8()));
    cpu_add_memory_extra(20);
}

void cpu_op_dec_rm8()
{
    cpu_write_rm8(cpu_alu_dec8(cpu_read_rm8()));
    cpu_add_memory_extra(20);
}

void cpu_op_inc_rm16()
{
    cpu_write_rm16(cpu_alu_inc16(cpu_read_rm16()));
    cpu_add_memory_extra(20);
}

void cpu_op_dec_rm16()
{
    cpu_write_rm16(cpu_alu_dec16(cpu_read_rm16()));
    cpu_add_memory_extra(20);
}
