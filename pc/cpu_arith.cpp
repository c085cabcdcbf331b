// Arithmetic and logic instructions: the eight two-operand operations in all their
// encodings, TEST, NOT, NEG, INC and DEC.
#include "pc/cpu_alu.h"

namespace {

constexpr uint32_t kOpCmp = 7;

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

// 00-3D: the operation is opcode bits 3-5; one instantiation per operation.
template <uint32_t Op>
void alu_rm_reg8()
{
    const uint8_t result = cpu_alu_op8(Op, cpu_read_rm8(), *cpu_reg8_ptr(cpu.reg));
    if (Op != kOpCmp) {
        cpu_write_rm8(result);
    }
    cpu_add_memory_extra(Op == kOpCmp ? 10 : 21);
}

template <uint32_t Op>
void alu_rm_reg16()
{
    const uint16_t result = cpu_alu_op16(Op, cpu_read_rm16(), *cpu_reg16_ptr(cpu.reg));
    if (Op != kOpCmp) {
        cpu_write_rm16(result);
    }
    cpu_add_memory_extra(Op == kOpCmp ? 10 : 21);
}

template <uint32_t Op>
void alu_reg_rm8()
{
    uint8_t* reg = cpu_reg8_ptr(cpu.reg);
    const uint8_t result = cpu_alu_op8(Op, *reg, cpu_read_rm8());
    if (Op != kOpCmp) {
        *reg = result;
    }
    cpu_add_memory_extra(10);
}

template <uint32_t Op>
void alu_reg_rm16()
{
    uint16_t* reg = cpu_reg16_ptr(cpu.reg);
    const uint16_t result = cpu_alu_op16(Op, *reg, cpu_read_rm16());
    if (Op != kOpCmp) {
        *reg = result;
    }
    cpu_add_memory_extra(10);
}

template <uint32_t Op>
void alu_al_imm8()
{
    uint8_t* al = cpu_reg8_ptr(0);
    const uint8_t result = cpu_alu_op8(Op, *al, cpu.imm8);
    if (Op != kOpCmp) {
        *al = result;
    }
}

template <uint32_t Op>
void alu_ax_imm16()
{
    const uint16_t result = cpu_alu_op16(Op, cpu.regs.ax, cpu.imm16);
    if (Op != kOpCmp) {
        cpu.regs.ax = result;
    }
}

#define OXB_ALU_TABLE(form) {form<0>, form<1>, form<2>, form<3>, form<4>, form<5>, form<6>, form<7>}

}  // namespace

// The six encodings of 00-3D, each indexed by the operation (opcode bits 3-5).
const CpuHandler cpu_alu_rm_reg8_handlers[8] = OXB_ALU_TABLE(alu_rm_reg8);
const CpuHandler cpu_alu_rm_reg16_handlers[8] = OXB_ALU_TABLE(alu_rm_reg16);
const CpuHandler cpu_alu_reg_rm8_handlers[8] = OXB_ALU_TABLE(alu_reg_rm8);
const CpuHandler cpu_alu_reg_rm16_handlers[8] = OXB_ALU_TABLE(alu_reg_rm16);
const CpuHandler cpu_alu_al_imm8_handlers[8] = OXB_ALU_TABLE(alu_al_imm8);
const CpuHandler cpu_alu_ax_imm16_handlers[8] = OXB_ALU_TABLE(alu_ax_imm16);

// 80-83 by reg: byte forms 0-7, word forms 8-15 (83 arrives with its byte sign-extended).
const CpuHandler cpu_group1_handlers[16] = {
    group1_byte<0>, group1_byte<1>, group1_byte<2>, group1_byte<3>,
    group1_byte<4>, group1_byte<5>, group1_byte<6>, group1_byte<7>,
    group1_word<0>, group1_word<1>, group1_word<2>, group1_word<3>,
    group1_word<4>, group1_word<5>, group1_word<6>, group1_word<7>,
};
#undef OXB_ALU_TABLE

void cpu_op_test_rm_reg8()
{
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
