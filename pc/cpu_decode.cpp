// Instruction decoder: the table of 256 opcodes (what follows each opcode in the
// instruction stream and which handler runs it), the group tables, and the ModRM byte
// with its effective address.
#include "pc/cpu_internal.h"

#include <array>

namespace {

// What the decoder takes from the instruction stream after the opcode.
enum class Form : uint8_t {
    None,
    ModRM,
    Imm8,
    Imm16,
    ModRMImm8,    // C6
    ModRMImm16,   // C7
    FarPointer,   // 9A, EA: offset, then segment
    SegmentReg,   // 06-1F, 0F: PUSH/POP of a segment register
    Group1Byte,   // 80, 82
    Group1Word,   // 81
    Group1Signed, // 83: imm8 sign-extended into imm16
    Shift1,       // D0, D1
    ShiftCl,      // D2, D3
    // In F6 and F7 the reg field decides both the handler and whether an immediate follows.
    GroupF6,
    GroupF7,
    GroupFE,
    GroupFF,
};

// A null handler with a group form means the opcode alone does not name the operation; cpu_decode
// fills in the handler once the ModRM reg field is known.
struct Opcode {
    CpuHandler handler = nullptr;
    Form form = Form::None;
};

// Entries 0 and 1 both run TEST. They are the two that take an immediate, so the reg < 2 checks in
// cpu_decode must agree with this order.
constexpr CpuHandler kGroupF6[8] = {cpu_op_test_rm_imm8, cpu_op_test_rm_imm8, cpu_op_not8, cpu_op_neg8,
                                    cpu_op_mul8,         cpu_op_imul8,        cpu_op_div8, cpu_op_idiv8};
constexpr CpuHandler kGroupF7[8] = {cpu_op_test_rm_imm16, cpu_op_test_rm_imm16, cpu_op_not16, cpu_op_neg16,
                                    cpu_op_mul16,         cpu_op_imul16,        cpu_op_div16, cpu_op_idiv16};
// FE with reg 2-7 runs the FF forms on a word operand.
constexpr CpuHandler kGroupFE[8] = {cpu_op_inc_rm8,     cpu_op_dec_rm8,      cpu_op_call_near_rm,
                                    cpu_op_call_far_mem, cpu_op_jmp_near_rm, cpu_op_jmp_far_mem,
                                    cpu_op_push_rm16,   cpu_op_push_rm16};
constexpr CpuHandler kGroupFF[8] = {cpu_op_inc_rm16,    cpu_op_dec_rm16,     cpu_op_call_near_rm,
                                    cpu_op_call_far_mem, cpu_op_jmp_near_rm, cpu_op_jmp_far_mem,
                                    cpu_op_push_rm16,   cpu_op_push_rm16};

// Built at compile time, so the table is constant data and is ready before any startup code runs.
constexpr std::array<Opcode, 256> kOpcodes = [] {
    std::array<Opcode, 256> t{};
    // Both ends of the range are included, and a later call replaces an earlier one. The order
    // therefore matters for 0x54 and 0x5C, whose SP handlers must be set after the ranges 50-57
    // and 58-5F.
    auto set = [&t](int first, int last, CpuHandler handler, Form form) {
        for (int op = first; op <= last; ++op) {
            t[op] = Opcode{handler, form};
        }
    };
    // 00-3D: ADD OR ADC SBB AND SUB XOR CMP, six encodings each.
    for (int base = 0x00; base <= 0x38; base += 8) {
        set(base + 0, base + 0, cpu_op_alu_rm_reg8, Form::ModRM);
        set(base + 1, base + 1, cpu_op_alu_rm_reg16, Form::ModRM);
        set(base + 2, base + 2, cpu_op_alu_reg_rm8, Form::ModRM);
        set(base + 3, base + 3, cpu_op_alu_reg_rm16, Form::ModRM);
        set(base + 4, base + 4, cpu_op_alu_al_imm8, Form::Imm8);
        set(base + 5, base + 5, cpu_op_alu_ax_imm16, Form::Imm16);
    }
    // The loop above fills only offsets 0 to 5 of each block of eight, which leaves offsets 6 and
    // 7 free for these opcodes and the decimal adjustments.
    for (int op : {0x06, 0x0E, 0x16, 0x1E}) {
        set(op, op, cpu_op_push_sreg, Form::SegmentReg);
    }
    // On the 8088, 0F is POP CS; later processors use that byte to introduce two-byte opcodes.
    for (int op : {0x07, 0x0F, 0x17, 0x1F}) {
        set(op, op, cpu_op_pop_sreg, Form::SegmentReg);
    }
    set(0x27, 0x27, cpu_op_daa, Form::None);
    set(0x2F, 0x2F, cpu_op_das, Form::None);
    set(0x37, 0x37, cpu_op_aaa, Form::None);
    set(0x3F, 0x3F, cpu_op_aas, Form::None);
    set(0x40, 0x47, cpu_op_inc_r16, Form::None);
    set(0x48, 0x4F, cpu_op_dec_r16, Form::None);
    set(0x50, 0x57, cpu_op_push_r16, Form::None);
    set(0x54, 0x54, cpu_op_push_sp, Form::None);
    set(0x58, 0x5F, cpu_op_pop_r16, Form::None);
    set(0x5C, 0x5C, cpu_op_pop_sp, Form::None);
    set(0x60, 0x7F, cpu_op_jcc, Form::Imm8);  // 60-6F never arrive: aliased to 70-7F
    set(0x80, 0x80, nullptr, Form::Group1Byte);
    set(0x81, 0x81, nullptr, Form::Group1Word);
    set(0x82, 0x82, nullptr, Form::Group1Byte);
    set(0x83, 0x83, nullptr, Form::Group1Signed);
    set(0x84, 0x84, cpu_op_test_rm_reg8, Form::ModRM);
    set(0x85, 0x85, cpu_op_test_rm_reg16, Form::ModRM);
    set(0x86, 0x86, cpu_op_xchg_rm8_r8, Form::ModRM);
    set(0x87, 0x87, cpu_op_xchg_rm16_r16, Form::ModRM);
    set(0x88, 0x88, cpu_op_mov_rm8_r8, Form::ModRM);
    set(0x89, 0x89, cpu_op_mov_rm16_r16, Form::ModRM);
    set(0x8A, 0x8A, cpu_op_mov_r8_rm8, Form::ModRM);
    set(0x8B, 0x8B, cpu_op_mov_r16_rm16, Form::ModRM);
    set(0x8C, 0x8C, cpu_op_mov_rm16_sreg, Form::ModRM);
    set(0x8D, 0x8D, cpu_op_lea, Form::ModRM);
    set(0x8E, 0x8E, cpu_op_mov_sreg_rm16, Form::ModRM);
    set(0x8F, 0x8F, cpu_op_pop_rm16, Form::ModRM);
    set(0x90, 0x90, cpu_op_nop, Form::None);
    set(0x91, 0x97, cpu_op_xchg_ax_r16, Form::None);
    set(0x98, 0x98, cpu_op_cbw, Form::None);
    set(0x99, 0x99, cpu_op_cwd, Form::None);
    set(0x9A, 0x9A, cpu_op_call_far, Form::FarPointer);
    set(0x9B, 0x9B, cpu_op_nop, Form::None);
    set(0x9C, 0x9C, cpu_op_pushf, Form::None);
    set(0x9D, 0x9D, cpu_op_popf, Form::None);
    set(0x9E, 0x9E, cpu_op_sahf, Form::None);
    set(0x9F, 0x9F, cpu_op_lahf, Form::None);
    set(0xA0, 0xA0, cpu_op_mov_al_moffs, Form::Imm16);
    set(0xA1, 0xA1, cpu_op_mov_ax_moffs, Form::Imm16);
    set(0xA2, 0xA2, cpu_op_mov_moffs_al, Form::Imm16);
    set(0xA3, 0xA3, cpu_op_mov_moffs_ax, Form::Imm16);
    set(0xA4, 0xA4, cpu_op_movsb, Form::None);
    set(0xA5, 0xA5, cpu_op_movsw, Form::None);
    set(0xA6, 0xA6, cpu_op_cmpsb, Form::None);
    set(0xA7, 0xA7, cpu_op_cmpsw, Form::None);
    set(0xA8, 0xA8, cpu_op_test_al_imm8, Form::Imm8);
    set(0xA9, 0xA9, cpu_op_test_ax_imm16, Form::Imm16);
    set(0xAA, 0xAA, cpu_op_stosb, Form::None);
    set(0xAB, 0xAB, cpu_op_stosw, Form::None);
    set(0xAC, 0xAC, cpu_op_lodsb, Form::None);
    set(0xAD, 0xAD, cpu_op_lodsw, Form::None);
    set(0xAE, 0xAE, cpu_op_scasb, Form::None);
    set(0xAF, 0xAF, cpu_op_scasw, Form::None);
    set(0xB0, 0xB7, cpu_op_mov_r8_imm8, Form::Imm8);
    set(0xB8, 0xBF, cpu_op_mov_r16_imm16, Form::Imm16);
    set(0xC2, 0xC2, cpu_op_ret_imm, Form::Imm16);  // C0 arrives here
    set(0xC3, 0xC3, cpu_op_ret, Form::None);        // C1 arrives here
    set(0xC4, 0xC4, cpu_op_les, Form::ModRM);
    set(0xC5, 0xC5, cpu_op_lds, Form::ModRM);
    set(0xC6, 0xC6, cpu_op_mov_rm8_imm8, Form::ModRMImm8);
    set(0xC7, 0xC7, cpu_op_mov_rm16_imm16, Form::ModRMImm16);
    set(0xCA, 0xCA, cpu_op_retf_imm, Form::Imm16);  // C8 arrives here
    set(0xCB, 0xCB, cpu_op_retf, Form::None);        // C9 arrives here
    set(0xCC, 0xCC, cpu_op_int3, Form::None);
    set(0xCD, 0xCD, cpu_op_int, Form::Imm8);
    set(0xCE, 0xCE, cpu_op_into, Form::None);
    set(0xCF, 0xCF, cpu_op_iret, Form::None);
    set(0xD0, 0xD0, cpu_shift_group8, Form::Shift1);
    set(0xD1, 0xD1, cpu_shift_group16, Form::Shift1);
    set(0xD2, 0xD2, cpu_shift_group8, Form::ShiftCl);
    set(0xD3, 0xD3, cpu_shift_group16, Form::ShiftCl);
    set(0xD4, 0xD4, cpu_op_aam, Form::Imm8);
    set(0xD5, 0xD5, cpu_op_aad, Form::Imm8);
    set(0xD6, 0xD6, cpu_op_salc, Form::None);
    set(0xD7, 0xD7, cpu_op_xlat, Form::None);
    set(0xD8, 0xDF, cpu_op_nop, Form::ModRM);  // ESC: operand decoded, nothing done
    set(0xE0, 0xE0, cpu_op_loopnz, Form::Imm8);
    set(0xE1, 0xE1, cpu_op_loopz, Form::Imm8);
    set(0xE2, 0xE2, cpu_op_loop, Form::Imm8);
    set(0xE3, 0xE3, cpu_op_jcxz, Form::Imm8);
    set(0xE4, 0xE4, cpu_op_in_al_imm8, Form::Imm8);
    set(0xE5, 0xE5, cpu_op_in_ax_imm8, Form::Imm8);
    set(0xE6, 0xE6, cpu_op_out_imm8_al, Form::Imm8);
    set(0xE7, 0xE7, cpu_op_out_imm8_ax, Form::Imm8);
    set(0xE8, 0xE8, cpu_op_call_near, Form::Imm16);
    set(0xE9, 0xE9, cpu_op_jmp_near, Form::Imm16);
    set(0xEA, 0xEA, cpu_op_jmp_far, Form::FarPointer);
    set(0xEB, 0xEB, cpu_op_jmp_short, Form::Imm8);
    set(0xEC, 0xEC, cpu_op_in_al_dx, Form::None);
    set(0xED, 0xED, cpu_op_in_ax_dx, Form::None);
    set(0xEE, 0xEE, cpu_op_out_dx_al, Form::None);
    set(0xEF, 0xEF, cpu_op_out_dx_ax, Form::None);
    set(0xF4, 0xF4, cpu_op_hlt, Form::None);
    set(0xF5, 0xF5, cpu_op_cmc, Form::None);
    set(0xF6, 0xF6, nullptr, Form::GroupF6);
    set(0xF7, 0xF7, nullptr, Form::GroupF7);
    set(0xF8, 0xF8, cpu_op_clc, Form::None);
    set(0xF9, 0xF9, cpu_op_stc, Form::None);
    set(0xFA, 0xFA, cpu_op_cli, Form::None);
    set(0xFB, 0xFB, cpu_op_sti, Form::None);
    set(0xFC, 0xFC, cpu_op_cld, Form::None);
    set(0xFD, 0xFD, cpu_op_std, Form::None);
    set(0xFE, 0xFE, nullptr, Form::GroupFE);
    set(0xFF, 0xFF, nullptr, Form::GroupFF);
    // Prefix bytes (26 2E 36 3E F0-F3) end the prefix scan before decoding and the
    // aliases (60-6F, C0 C1 C8 C9) are mapped away: none of them reaches the table.
    return t;
}();

// Picks the handler and base clocks by the reg field, so the ModRM byte has to be decoded first.
// This replaces the values cpu_decode took from the opcode tables. The array parameters have
// exactly eight entries, matching the three-bit reg. An immediate, if there is one, is left for
// the caller to fetch.
void decode_group(const CpuHandler (&handlers)[8], const uint16_t (&clocks)[8])
{
    cpu_decode_modrm();
    cpu.handler = handlers[cpu.reg];
    cpu.base_clocks = clocks[cpu.reg];
}

}  // namespace

// Consumes the ModRM byte and its displacement, one to three bytes in all, and leaves the
// operand's fields, offset and segment in cpu. Callers that need an immediate must fetch it
// afterwards, because it follows the displacement in the stream. The offset comes from the
// register values at decode time, before the handler changes any of them.
void cpu_decode_modrm()
{
    // For example, 0x46 splits into mod 1, reg 0 and rm 6, which is BP plus a signed byte.
    const uint8_t modrm = cpu_fetch_byte();
    cpu.mod = modrm >> 6;
    cpu.reg = (modrm >> 3) & 7;
    cpu.rm = modrm & 7;
    // Clearing these keeps the previous instruction's address out of this one: the register form
    // returns early, and mod 0 adds the displacement without fetching one.
    cpu.displacement = 0;
    cpu.ea = 0;
    cpu.ea_clocks = 0;
    // BP-based forms use the stack segment latch (rm 6 only with a displacement).
    const bool stack_based = cpu.rm == 2 || cpu.rm == 3 || (cpu.rm == 6 && cpu.mod != 0);
    // A segment prefix sets both latches to the same segment, so an override applies to BP-based
    // operands as well; without one they differ, SS against DS.
    cpu.ea_segment = stack_based ? cpu.stack_segment : cpu.data_segment;
    if (cpu.mod == 3) {
        return;  // a register operand; memory-only instructions then use offset 0
    }
    // This encoding would otherwise mean plain BP. It stands for a direct 16-bit offset instead,
    // so a BP operand with no offset has to be written with a zero displacement.
    if (cpu.mod == 0 && cpu.rm == 6) {
        cpu.displacement = cpu_fetch_word();
        cpu.ea = cpu.displacement;
        cpu.ea_clocks = cpu_ea_clocks[6];
        return;
    }
    if (cpu.mod == 1) {
        // Sign extension makes 0xFE into 0xFFFE, so a base of 0x0100 yields 0x00FE after the
        // 16-bit wrap.
        cpu.displacement = static_cast<uint16_t>(static_cast<int8_t>(cpu_fetch_byte()));
        cpu.ea_clocks = 4;
    } else if (cpu.mod == 2) {
        cpu.displacement = cpu_fetch_word();
        cpu.ea_clocks = 4;
    }
    const CpuRegisters& r = cpu.regs;
    uint16_t base;
    switch (cpu.rm) {
    // The sum is formed as an int and cut to 16 bits, so an offset wraps within its segment:
    // 0xFFF0 + 0x0020 gives 0x0010.
    case 0: base = static_cast<uint16_t>(r.bx + r.si); break;
    case 1: base = static_cast<uint16_t>(r.bx + r.di); break;
    case 2: base = static_cast<uint16_t>(r.bp + r.si); break;
    case 3: base = static_cast<uint16_t>(r.bp + r.di); break;
    case 4: base = r.si; break;
    case 5: base = r.di; break;
    // Reached only with mod 1 or 2, as the mod 0 case has already returned.
    case 6: base = r.bp; break;
    // Only rm 7 is left here, and using default for it gives base a value on every path.
    default: base = r.bx; break;
    }
    cpu.ea = static_cast<uint16_t>(base + cpu.displacement);
    // Added rather than assigned, to keep the 4 clocks already charged for a displacement.
    cpu.ea_clocks += cpu_ea_clocks[cpu.rm];
}

// Finishes decoding the instruction whose opcode is in cpu.opcode. The opcode byte must already
// have been fetched, since reading continues with the byte after it. Operand bytes are taken in
// stream order, and every fetch moves on through the code, so one too many or too few would
// misplace the next instruction. The handler is selected here but not called.
void cpu_decode()
{
    const uint8_t op = cpu.opcode;
    const Opcode& entry = kOpcodes[op];
    cpu.handler = entry.handler;
    // Set for every opcode, though it names a register only in encodings such as 40-5F and B0-BF.
    cpu.opcode_reg = op & 7;
    // Loaded before the switch so that decode_group can replace it with the clocks of the chosen
    // group member.
    cpu.base_clocks = cpu_base_clocks[op];
    switch (entry.form) {
    case Form::None:
        break;
    case Form::ModRM:
        cpu_decode_modrm();
        break;
    case Form::Imm8:
        cpu.imm8 = cpu_fetch_byte();
        break;
    case Form::Imm16:
        cpu.imm16 = cpu_fetch_word();
        break;
    case Form::ModRMImm8:
        // The immediate comes last: C6 06 34 12 7F stores 0x7F at offset 0x1234.
        cpu_decode_modrm();
        cpu.imm8 = cpu_fetch_byte();
        break;
    case Form::ModRMImm16:
        cpu_decode_modrm();
        cpu.imm16 = cpu_fetch_word();
        break;
    case Form::FarPointer:
        cpu.imm16 = cpu_fetch_word();
        cpu.far_segment = cpu_fetch_word();
        break;
    case Form::SegmentReg:
        // Bits 3-4 number the segments ES, CS, SS, DS, the same order the prefix scan uses: 0x1E
        // gives 3, DS.
        cpu.push_pop_segment = (op >> 3) & 3;
        break;
    case Form::Group1Byte:
        cpu_decode_modrm();
        cpu.imm8 = cpu_fetch_byte();
        cpu.handler = cpu_group1_handlers[cpu.reg];
        break;
    case Form::Group1Word:
        cpu_decode_modrm();
        cpu.imm16 = cpu_fetch_word();
        // The word handlers fill the second half of the table: reg 5 selects entry 13, the word
        // subtract.
        cpu.handler = cpu_group1_handlers[8 + cpu.reg];
        break;
    case Form::Group1Signed:
        cpu_decode_modrm();
        // Widening the byte here lets 83 share the word handlers of 81; 0x80 becomes 0xFF80.
        cpu.imm16 = static_cast<uint16_t>(static_cast<int8_t>(cpu_fetch_byte()));
        cpu.handler = cpu_group1_handlers[8 + cpu.reg];
        break;
    case Form::Shift1:
        cpu_decode_modrm();
        cpu.shift_count = 1;
        break;
    case Form::ShiftCl:
        cpu_decode_modrm();
        // The cast keeps CL alone, so CX 0x0203 gives a count of 3. The count is not reduced to
        // five bits, as later processors do.
        cpu.shift_count = static_cast<uint8_t>(cpu.regs.cx);
        break;
    case Form::GroupF6:
        decode_group(kGroupF6, cpu_group_clocks_f6);
        // Only the TEST entries carry an immediate. Fetching one for NOT or MUL would swallow the
        // first byte of the next instruction.
        if (cpu.reg < 2) {
            cpu.imm8 = cpu_fetch_byte();
        }
        break;
    case Form::GroupF7:
        decode_group(kGroupF7, cpu_group_clocks_f7);
        // The same rule as for F6, with a word immediate.
        if (cpu.reg < 2) {
            cpu.imm16 = cpu_fetch_word();
        }
        break;
    case Form::GroupFE:
        decode_group(kGroupFE, cpu_group_clocks_fe);
        break;
    case Form::GroupFF:
        decode_group(kGroupFF, cpu_group_clocks_ff);
        break;
    }
    cpu.clocks += cpu.ea_clocks;
}
