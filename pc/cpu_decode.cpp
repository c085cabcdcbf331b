// The decoder's tables: 256 opcodes (operand form and handler) and the group handlers.
#include "pc/cpu_decode.h"

#include <array>
#include <cstddef>

const CpuHandler cpu_group_f6_handlers[8] = {cpu_op_test_rm_imm8, cpu_op_test_rm_imm8, cpu_op_not8, cpu_op_neg8,
                                    cpu_op_mul8,         cpu_op_imul8,        cpu_op_div8, cpu_op_idiv8};
const CpuHandler cpu_group_f7_handlers[8] = {cpu_op_test_rm_imm16, cpu_op_test_rm_imm16, cpu_op_not16, cpu_op_neg16,
                                    cpu_op_mul16,         cpu_op_imul16,        cpu_op_div16, cpu_op_idiv16};
// FE with reg 2-7 runs the FF forms on a word operand.
const CpuHandler cpu_group_fe_handlers[8] = {cpu_op_inc_rm8,     cpu_op_dec_rm8,      cpu_op_call_near_rm,
                                    cpu_op_call_far_mem, cpu_op_jmp_near_rm, cpu_op_jmp_far_mem,
                                    cpu_op_push_rm16,   cpu_op_push_rm16};
const CpuHandler cpu_group_ff_handlers[8] = {cpu_op_inc_rm16,    cpu_op_dec_rm16,     cpu_op_call_near_rm,
                                    cpu_op_call_far_mem, cpu_op_jmp_near_rm, cpu_op_jmp_far_mem,
                                    cpu_op_push_rm16,   cpu_op_push_rm16};

// Filled at start-up from the handler tables of the instruction families.
const std::array<CpuOpcode, 256> cpu_opcode_table = [] {
    std::array<CpuOpcode, 256> t{};
    auto set = [&t](int first, int last, CpuHandler handler, CpuForm form) {
        for (int op = first; op <= last; ++op) {
            t[op] = CpuOpcode{handler, form, static_cast<uint8_t>(op), cpu_base_clocks[op]};
        }
    };
    // 00-3D: ADD OR ADC SBB AND SUB XOR CMP, six encodings each.
    for (int op = 0; op < 8; ++op) {
        const int base = op * 8;
        set(base + 0, base + 0, cpu_alu_rm_reg8_handlers[op], CpuForm::ModRM);
        set(base + 1, base + 1, cpu_alu_rm_reg16_handlers[op], CpuForm::ModRM);
        set(base + 2, base + 2, cpu_alu_reg_rm8_handlers[op], CpuForm::ModRM);
        set(base + 3, base + 3, cpu_alu_reg_rm16_handlers[op], CpuForm::ModRM);
        set(base + 4, base + 4, cpu_alu_al_imm8_handlers[op], CpuForm::Imm8);
        set(base + 5, base + 5, cpu_alu_ax_imm16_handlers[op], CpuForm::Imm16);
    }
    for (int op : {0x06, 0x0E, 0x16, 0x1E}) {
        set(op, op, cpu_op_push_sreg, CpuForm::SegmentReg);
    }
    for (int op : {0x07, 0x0F, 0x17, 0x1F}) {
        set(op, op, cpu_op_pop_sreg, CpuForm::SegmentReg);
    }
    set(0x27, 0x27, cpu_op_daa, CpuForm::None);
    set(0x2F, 0x2F, cpu_op_das, CpuForm::None);
    set(0x37, 0x37, cpu_op_aaa, CpuForm::None);
    set(0x3F, 0x3F, cpu_op_aas, CpuForm::None);
    set(0x40, 0x47, cpu_op_inc_r16, CpuForm::Register);
    set(0x48, 0x4F, cpu_op_dec_r16, CpuForm::Register);
    set(0x50, 0x57, cpu_op_push_r16, CpuForm::Register);
    set(0x54, 0x54, cpu_op_push_sp, CpuForm::None);
    set(0x58, 0x5F, cpu_op_pop_r16, CpuForm::Register);
    set(0x5C, 0x5C, cpu_op_pop_sp, CpuForm::None);
    set(0x70, 0x7F, cpu_op_jcc, CpuForm::Imm8);
    set(0x80, 0x80, nullptr, CpuForm::Group1Byte);
    set(0x81, 0x81, nullptr, CpuForm::Group1Word);
    set(0x82, 0x82, nullptr, CpuForm::Group1Byte);
    set(0x83, 0x83, nullptr, CpuForm::Group1Signed);
    set(0x84, 0x84, cpu_op_test_rm_reg8, CpuForm::ModRM);
    set(0x85, 0x85, cpu_op_test_rm_reg16, CpuForm::ModRM);
    set(0x86, 0x86, cpu_op_xchg_rm8_r8, CpuForm::ModRM);
    set(0x87, 0x87, cpu_op_xchg_rm16_r16, CpuForm::ModRM);
    set(0x88, 0x88, cpu_op_mov_rm8_r8, CpuForm::ModRM);
    set(0x89, 0x89, cpu_op_mov_rm16_r16, CpuForm::ModRM);
    set(0x8A, 0x8A, cpu_op_mov_r8_rm8, CpuForm::ModRM);
    set(0x8B, 0x8B, cpu_op_mov_r16_rm16, CpuForm::ModRM);
    set(0x8C, 0x8C, cpu_op_mov_rm16_sreg, CpuForm::ModRM);
    set(0x8D, 0x8D, cpu_op_lea, CpuForm::ModRM);
    set(0x8E, 0x8E, cpu_op_mov_sreg_rm16, CpuForm::ModRM);
    set(0x8F, 0x8F, cpu_op_pop_rm16, CpuForm::ModRM);
    set(0x90, 0x90, cpu_op_nop, CpuForm::None);
    set(0x91, 0x97, cpu_op_xchg_ax_r16, CpuForm::Register);
    set(0x98, 0x98, cpu_op_cbw, CpuForm::None);
    set(0x99, 0x99, cpu_op_cwd, CpuForm::None);
    set(0x9A, 0x9A, cpu_op_call_far, CpuForm::FarPointer);
    set(0x9B, 0x9B, cpu_op_nop, CpuForm::None);
    set(0x9C, 0x9C, cpu_op_pushf, CpuForm::None);
    set(0x9D, 0x9D, cpu_op_popf, CpuForm::None);
    set(0x9E, 0x9E, cpu_op_sahf, CpuForm::None);
    set(0x9F, 0x9F, cpu_op_lahf, CpuForm::None);
    set(0xA0, 0xA0, cpu_op_mov_al_moffs, CpuForm::Imm16);
    set(0xA1, 0xA1, cpu_op_mov_ax_moffs, CpuForm::Imm16);
    set(0xA2, 0xA2, cpu_op_mov_moffs_al, CpuForm::Imm16);
    set(0xA3, 0xA3, cpu_op_mov_moffs_ax, CpuForm::Imm16);
    set(0xA4, 0xA4, cpu_op_movsb, CpuForm::None);
    set(0xA5, 0xA5, cpu_op_movsw, CpuForm::None);
    set(0xA6, 0xA6, cpu_op_cmpsb, CpuForm::None);
    set(0xA7, 0xA7, cpu_op_cmpsw, CpuForm::None);
    set(0xA8, 0xA8, cpu_op_test_al_imm8, CpuForm::Imm8);
    set(0xA9, 0xA9, cpu_op_test_ax_imm16, CpuForm::Imm16);
    set(0xAA, 0xAA, cpu_op_stosb, CpuForm::None);
    set(0xAB, 0xAB, cpu_op_stosw, CpuForm::None);
    set(0xAC, 0xAC, cpu_op_lodsb, CpuForm::None);
    set(0xAD, 0xAD, cpu_op_lodsw, CpuForm::None);
    set(0xAE, 0xAE, cpu_op_scasb, CpuForm::None);
    set(0xAF, 0xAF, cpu_op_scasw, CpuForm::None);
    set(0xB0, 0xB7, cpu_op_mov_r8_imm8, CpuForm::RegisterImm8);
    set(0xB8, 0xBF, cpu_op_mov_r16_imm16, CpuForm::RegisterImm16);
    set(0xC2, 0xC2, cpu_op_ret_imm, CpuForm::Imm16);
    set(0xC3, 0xC3, cpu_op_ret, CpuForm::None);
    set(0xC4, 0xC4, cpu_op_les, CpuForm::ModRM);
    set(0xC5, 0xC5, cpu_op_lds, CpuForm::ModRM);
    set(0xC6, 0xC6, cpu_op_mov_rm8_imm8, CpuForm::ModRMImm8);
    set(0xC7, 0xC7, cpu_op_mov_rm16_imm16, CpuForm::ModRMImm16);
    set(0xCA, 0xCA, cpu_op_retf_imm, CpuForm::Imm16);
    set(0xCB, 0xCB, cpu_op_retf, CpuForm::None);
    set(0xCC, 0xCC, cpu_op_int3, CpuForm::None);
    set(0xCD, 0xCD, cpu_op_int, CpuForm::Imm8);
    set(0xCE, 0xCE, cpu_op_into, CpuForm::None);
    set(0xCF, 0xCF, cpu_op_iret, CpuForm::None);
    set(0xD0, 0xD0, cpu_shift_group8, CpuForm::Shift1);
    set(0xD1, 0xD1, cpu_shift_group16, CpuForm::Shift1);
    set(0xD2, 0xD2, cpu_shift_group8, CpuForm::ShiftCl);
    set(0xD3, 0xD3, cpu_shift_group16, CpuForm::ShiftCl);
    set(0xD4, 0xD4, cpu_op_aam, CpuForm::Imm8);
    set(0xD5, 0xD5, cpu_op_aad, CpuForm::Imm8);
    set(0xD6, 0xD6, cpu_op_salc, CpuForm::None);
    set(0xD7, 0xD7, cpu_op_xlat, CpuForm::None);
    set(0xD8, 0xDF, cpu_op_nop, CpuForm::ModRM);  // ESC: operand decoded, nothing done
    set(0xE0, 0xE0, cpu_op_loopnz, CpuForm::Imm8);
    set(0xE1, 0xE1, cpu_op_loopz, CpuForm::Imm8);
    set(0xE2, 0xE2, cpu_op_loop, CpuForm::Imm8);
    set(0xE3, 0xE3, cpu_op_jcxz, CpuForm::Imm8);
    set(0xE4, 0xE4, cpu_op_in_al_imm8, CpuForm::Imm8);
    set(0xE5, 0xE5, cpu_op_in_ax_imm8, CpuForm::Imm8);
    set(0xE6, 0xE6, cpu_op_out_imm8_al, CpuForm::Imm8);
    set(0xE7, 0xE7, cpu_op_out_imm8_ax, CpuForm::Imm8);
    set(0xE8, 0xE8, cpu_op_call_near, CpuForm::Imm16);
    set(0xE9, 0xE9, cpu_op_jmp_near, CpuForm::Imm16);
    set(0xEA, 0xEA, cpu_op_jmp_far, CpuForm::FarPointer);
    set(0xEB, 0xEB, cpu_op_jmp_short, CpuForm::Imm8);
    set(0xEC, 0xEC, cpu_op_in_al_dx, CpuForm::None);
    set(0xED, 0xED, cpu_op_in_ax_dx, CpuForm::None);
    set(0xEE, 0xEE, cpu_op_out_dx_al, CpuForm::None);
    set(0xEF, 0xEF, cpu_op_out_dx_ax, CpuForm::None);
    set(0xF4, 0xF4, cpu_op_hlt, CpuForm::None);
    set(0xF5, 0xF5, cpu_op_cmc, CpuForm::None);
    set(0xF6, 0xF6, nullptr, CpuForm::GroupF6);
    set(0xF7, 0xF7, nullptr, CpuForm::GroupF7);
    set(0xF8, 0xF8, cpu_op_clc, CpuForm::None);
    set(0xF9, 0xF9, cpu_op_stc, CpuForm::None);
    set(0xFA, 0xFA, cpu_op_cli, CpuForm::None);
    set(0xFB, 0xFB, cpu_op_sti, CpuForm::None);
    set(0xFC, 0xFC, cpu_op_cld, CpuForm::None);
    set(0xFD, 0xFD, cpu_op_std, CpuForm::None);
    set(0xFE, 0xFE, nullptr, CpuForm::GroupFE);
    set(0xFF, 0xFF, nullptr, CpuForm::GroupFF);
    // Undocumented aliases run as the opcode they stand for, with its clocks.
    for (int op = 0; op < 256; ++op) {
        if (cpu_alias_map[op] != op) {
            t[op] = t[cpu_alias_map[op]];
        }
    }
    // Prefix bytes (26 2E 36 3E F0-F3) end the prefix scan and never reach the table.
    return t;
}();

namespace {

constexpr uint8_t kZeroOffset = offsetof(CpuState, zero_word) - offsetof(CpuState, regs);

// Base and index register of each rm (the zero word where there is none).
constexpr uint8_t kBaseOffsets[8] = {offsetof(CpuRegisters, bx), offsetof(CpuRegisters, bx),
                                     offsetof(CpuRegisters, bp), offsetof(CpuRegisters, bp),
                                     offsetof(CpuRegisters, si), offsetof(CpuRegisters, di),
                                     offsetof(CpuRegisters, bp), offsetof(CpuRegisters, bx)};
constexpr uint8_t kIndexOffsets[8] = {offsetof(CpuRegisters, si), offsetof(CpuRegisters, di),
                                      offsetof(CpuRegisters, si), offsetof(CpuRegisters, di),
                                      kZeroOffset, kZeroOffset, kZeroOffset, kZeroOffset};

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
            info.ea_clocks = static_cast<uint8_t>(info.ea_clocks + 4);
        }
    }
    return t;
}();
