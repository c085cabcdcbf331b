// Data transfer and stack instructions: MOV forms, XCHG, LEA, LDS, LES, XLAT, LAHF,
// SAHF, SALC, CBW, CWD, PUSH and POP in every form, and IN and OUT.
// Includes the 8088's undocumented encodings: POP CS, MOV CS, segment numbers 4-7.
#include "pc/cpu/cpu_decode.h"

namespace {

// MOV SS and POP SS hold off maskable interrupts until the next instruction has run,
// so a stack switch (SS, then SP) cannot be interrupted in between.
void load_sreg(int32_t index, uint16_t value)
{
    // Writes the register first, whatever the index; only a load of SS goes on to start the shadow
    // below.
    cpu_write_sreg(index, value);
    if ((index & 3) == CPU_SEG_SS) {
        // While this is set, cpu_repeat_burst_possible also refuses a burst, so a repeated string
        // instruction cannot skip the delayed interrupt check.
        cpu.interrupt_shadow = 1;
    }
}

// Opcode 88 has 2 base clocks; a memory operand adds 11, so that form costs 13 plus its EA clocks.
void cpu_op_mov_rm8_r8(const CpuOperands& op)
{
    cpu_write_rm8(*cpu_reg8_ptr(op.reg), op);
    cpu_add_memory_extra(cpu_mem_extra_mov_rm_reg, op);
}

void cpu_op_mov_rm16_r16(const CpuOperands& op)
{
    cpu_write_rm16(*cpu_reg16_ptr(op.reg), op);
    cpu_add_memory_extra(cpu_mem_extra_mov_rm_reg, op);
}

void cpu_op_mov_r8_rm8(const CpuOperands& op)
{
    *cpu_reg8_ptr(op.reg) = cpu_read_rm8(op);
    cpu_add_memory_extra(cpu_mem_extra_mov_reg_rm, op);
}

void cpu_op_mov_r16_rm16(const CpuOperands& op)
{
    *cpu_reg16_ptr(op.reg) = cpu_read_rm16(op);
    cpu_add_memory_extra(cpu_mem_extra_mov_reg_rm, op);
}

// Masking reg to two bits makes segment numbers 4-7 repeat 0-3: reg 5 stores CS, just as reg 1
// does.
void cpu_op_mov_rm16_sreg(const CpuOperands& op)
{
    cpu_write_rm16(cpu_sreg(op.reg & 3), op);
    cpu_add_memory_extra(cpu_mem_extra_mov_rm_reg, op);
}

void cpu_op_mov_sreg_rm16(const CpuOperands& op)
{
    // The operand is read before the segment register changes, so a load of DS from memory still
    // addresses through the old DS. Going through load_sreg gives reg 2 and 6 the interrupt shadow
    // of SS.
    load_sreg(op.reg & 3, cpu_read_rm16(op));
    cpu_add_memory_extra(cpu_mem_extra_mov_reg_rm, op);
}

// The reg field is ignored. The extra is the 10 clocks of the load forms although this is a store:
// with 4 base clocks the memory form comes to 14 plus EA.
void cpu_op_mov_rm8_imm8(const CpuOperands& op)
{
    cpu_write_rm8(op.imm8, op);
    cpu_add_memory_extra(cpu_mem_extra_mov_reg_rm, op);
}

void cpu_op_mov_rm16_imm16(const CpuOperands& op)
{
    cpu_write_rm16(op.imm16, op);
    cpu_add_memory_extra(cpu_mem_extra_mov_reg_rm, op);
}

void cpu_op_mov_r8_imm8(const CpuOperands& op)
{
    *cpu_reg8_ptr(op.reg) = op.imm8;
}

void cpu_op_mov_r16_imm16(const CpuOperands& op)
{
    *cpu_reg16_ptr(op.reg) = op.imm16;
}

// The immediate word is the operand's offset, not data. With no ModRM byte there is no EA cost or
// memory extra: the 14 base clocks of A0-A3 already cover the access.
void cpu_op_mov_al_moffs(const CpuOperands& op)
{
    *cpu_reg8_ptr(0) = cpu_mem_read8(cpu.data_segment, op.imm16);
}

void cpu_op_mov_ax_moffs(const CpuOperands& op)
{
    cpu.regs.ax = cpu_mem_read16(cpu.data_segment, op.imm16);
}

void cpu_op_mov_moffs_al(const CpuOperands& op)
{
    cpu_mem_write8(cpu.data_segment, op.imm16, static_cast<uint8_t>(cpu.regs.ax));
}

void cpu_op_mov_moffs_ax(const CpuOperands& op)
{
    cpu_mem_write16(cpu.data_segment, op.imm16, cpu.regs.ax);
}

void cpu_op_xchg_rm8_r8(const CpuOperands& op)
{
    uint8_t* reg = cpu_reg8_ptr(op.reg);
    // The old r/m value must be saved before the write below, and the register assigned last. With
    // AL = 1 in reg and AH = 2 in r/m, value is 2, AH becomes 1 and AL then 2.
    const uint8_t value = cpu_read_rm8(op);
    cpu_write_rm8(*reg, op);
    *reg = value;
    cpu_add_memory_extra(cpu_mem_extra_xchg, op);
}

void cpu_op_xchg_rm16_r16(const CpuOperands& op)
{
    uint16_t* reg = cpu_reg16_ptr(op.reg);
    const uint16_t value = cpu_read_rm16(op);
    cpu_write_rm16(*reg, op);
    *reg = value;
    cpu_add_memory_extra(cpu_mem_extra_xchg, op);
}

// Serves 91-97, with the other register in op.reg. Both sides are registers, so the base clocks
// are the whole cost.
void cpu_op_xchg_ax_r16(const CpuOperands& op)
{
    uint16_t* reg = cpu_reg16_ptr(op.reg);
    const uint16_t value = *reg;
    *reg = cpu.regs.ax;
    cpu.regs.ax = value;
}

// Stores the offset itself and reads nothing at that address, so a segment prefix has no effect on
// the result. op is taken by value, so a change made to it here stays local.
void cpu_op_lea(CpuOperands op)
{
    cpu_memory_only_operand(op);
    *cpu_reg16_ptr(op.reg) = op.ea;
}

// LDS and LES: a far pointer into a segment register and the reg register.
void load_far_pointer(int32_t segment_index, CpuOperands op)
{
    uint16_t offset;
    uint16_t segment;
    // Both words are fetched before either register is written, so LDS SI,[SI] reads the whole
    // pointer through the old DS and SI.
    cpu_read_far_pointer(offset, segment, op);
    // Writes the register directly, not through load_sreg: the two callers name only DS and ES,
    // which need no interrupt shadow.
    cpu_write_sreg(segment_index, segment);
    *cpu_reg16_ptr(op.reg) = offset;
}

void cpu_op_lds(const CpuOperands& op)
{
    load_far_pointer(CPU_SEG_DS, op);
}

void cpu_op_les(const CpuOperands& op)
{
    load_far_pointer(CPU_SEG_ES, op);
}

void cpu_op_xlat()
{
    // AL counts as unsigned and the sum wraps at 16 bits: BX = FFF0 with AL = 20 reads offset
    // 0010.
    const uint16_t offset = static_cast<uint16_t>(cpu.regs.bx + (cpu.regs.ax & 0xFF));
    *cpu_reg8_ptr(0) = cpu_mem_read8(cpu.data_segment, offset);
}

void cpu_op_lahf()
{
    *cpu_reg8_ptr(4) = static_cast<uint8_t>(cpu_normalize_flags(cpu.regs.flags));
}

void cpu_op_sahf()
{
    constexpr uint16_t from_ah = CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_AF | CPU_FLAG_PF | CPU_FLAG_CF;
    const uint16_t ah = cpu.regs.ax >> 8;
    // The five flags sit at the same bits in AH as in the low byte of FLAGS, so a mask is enough.
    // OF, DF, IF and TF lie outside it and keep their values.
    cpu.regs.flags = cpu_normalize_flags(static_cast<uint16_t>((cpu.regs.flags & ~from_ah) | (ah & from_ah)));
}

void cpu_op_salc()
{
    *cpu_reg8_ptr(0) = cpu_flag(CPU_FLAG_CF) ? 0xFF : 0x00;
}

void cpu_op_cbw()
{
    const uint16_t al = cpu.regs.ax & 0xFF;
    // Copies bit 7 of AL through AH: 80 becomes FF80, 7F becomes 007F. No flag changes.
    cpu.regs.ax = static_cast<uint16_t>((al & 0x80) ? (0xFF00 | al) : al);
}

void cpu_op_cwd()
{
    cpu.regs.dx = (cpu.regs.ax & 0x8000) ? 0xFFFF : 0x0000;
}

// Must not serve SP: the register is read before cpu_push16 moves SP, so the old value would be
// pushed. The opcode table therefore gives 54 its own handler.
void cpu_op_push_r16(const CpuOperands& op)
{
    cpu_push16(*cpu_reg16_ptr(op.reg));
}

// The 8088 pushes SP as it stands after the decrement.
void cpu_op_push_sp()
{
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp - 2);
    // With SP = 0100 this stores 00FE at SS:00FE.
    cpu_mem_write16(CPU_SEG_SS, cpu.regs.sp, cpu.regs.sp);
}

void cpu_op_pop_r16(const CpuOperands& op)
{
    *cpu_reg16_ptr(op.reg) = cpu_pop16();
}

// SP takes the popped word; the increment is lost.
void cpu_op_pop_sp()
{
    // With SP = 0100 and 1234 at SS:0100, SP ends as 1234, not 1236 or 0102.
    cpu.regs.sp = cpu_mem_read16(CPU_SEG_SS, cpu.regs.sp);
}

void cpu_op_push_sreg()
{
    // One handler serves the four PUSH opcodes; the cpu_execute_with_segment wrapper in the opcode
    // table names the segment register for each.
    cpu_push16(cpu_sreg(cpu.push_pop_segment));
}

// POP ES, SS, DS and the undocumented POP CS (0F), which loads CS without flushing the
// prefetch queue.
void cpu_op_pop_sreg()
{
    // The word is popped before the register is loaded, so POP SS reads from the old stack and
    // only then starts the interrupt shadow.
    load_sreg(cpu.push_pop_segment, cpu_pop16());
}

void cpu_op_pushf()
{
    cpu_push16(cpu_normalize_flags(cpu.regs.flags));
}

void cpu_op_popf()
{
    // Unlike SAHF, this takes the control flags from the stack too. A popped TF matters to string
    // instructions, as cpu_repeat_burst_possible refuses bursts while it is set.
    cpu.regs.flags = cpu_normalize_flags(cpu_pop16());
}

// The effective address was formed before SP moves.
void cpu_op_pop_rm16(const CpuOperands& op)
{
    // The pop completes before the write, so when r/m names SP the popped word replaces the
    // incremented SP, as in cpu_op_pop_sp.
    cpu_write_rm16(cpu_pop16(), op);
    cpu_add_memory_extra(cpu_mem_extra_pop_rm, op);
}

// A device may move data into memory during a port access: the queue is copied first.
void cpu_op_in_al_imm8(const CpuOperands& op)
{
    cpu_queue_materialize();
    *cpu_reg8_ptr(0) = bus_io_read(op.imm8);
}

void cpu_op_in_ax_imm8(const CpuOperands& op)
{
    // A word access is two byte accesses, low port first. The port sum is formed wider than 8
    // bits, so port FF takes its high byte from port 0100, not 00.
    cpu_queue_materialize();
    *cpu_reg8_ptr(0) = bus_io_read(op.imm8);
    *cpu_reg8_ptr(4) = bus_io_read(static_cast<uint16_t>(op.imm8 + 1));
}

void cpu_op_in_al_dx()
{
    cpu_queue_materialize();
    *cpu_reg8_ptr(0) = bus_io_read(cpu.regs.dx);
}

void cpu_op_in_ax_dx()
{
    // DX is read afresh for the second access, and the port wraps at 16 bits: DX = FFFF takes AH
    // from port 0000.
    cpu_queue_materialize();
    *cpu_reg8_ptr(0) = bus_io_read(cpu.regs.dx);
    *cpu_reg8_ptr(4) = bus_io_read(static_cast<uint16_t>(cpu.regs.dx + 1));
}

void cpu_op_out_imm8_al(const CpuOperands& op)
{
    cpu_queue_materialize();
    bus_io_write(op.imm8, static_cast<uint8_t>(cpu.regs.ax));
}

void cpu_op_out_imm8_ax(const CpuOperands& op)
{
    cpu_queue_materialize();
    bus_io_write(op.imm8, static_cast<uint8_t>(cpu.regs.ax));
    // AH is taken from AX only after the low byte has gone out, and the second port follows the
    // same rule as for IN: FF is followed by 0100.
    bus_io_write(static_cast<uint16_t>(op.imm8 + 1), static_cast<uint8_t>(cpu.regs.ax >> 8));
}

void cpu_op_out_dx_al()
{
    cpu_queue_materialize();
    bus_io_write(cpu.regs.dx, static_cast<uint8_t>(cpu.regs.ax));
}

// AH and DX are read again after the first write: the device may have changed them.
void cpu_op_out_dx_ax()
{
    cpu_queue_materialize();
    bus_io_write(cpu.regs.dx, static_cast<uint8_t>(cpu.regs.ax));
    bus_io_write(static_cast<uint16_t>(cpu.regs.dx + 1), static_cast<uint8_t>(cpu.regs.ax >> 8));
}

// A row carries either one handler for its opcode or, for a register range, a null handler and a
// set of per-register ones. The ranges 50-57 and 58-5F are split around 54 and 5C because SP needs
// its own handlers.
constexpr CpuOpcodeRange kOpcodes[] = {
    {0x88, 0x88, cpu_instruction<CpuForm::ModRM, cpu_op_mov_rm8_r8>},
    {0x89, 0x89, cpu_instruction<CpuForm::ModRM, cpu_op_mov_rm16_r16>},
    {0x8A, 0x8A, cpu_instruction<CpuForm::ModRM, cpu_op_mov_r8_rm8>},
    {0x8B, 0x8B, cpu_instruction<CpuForm::ModRM, cpu_op_mov_r16_rm16>},
    {0x8C, 0x8C, cpu_instruction<CpuForm::ModRM, cpu_op_mov_rm16_sreg>},
    {0x8E, 0x8E, cpu_instruction<CpuForm::ModRM, cpu_op_mov_sreg_rm16>},
    {0xC6, 0xC6, cpu_instruction<CpuForm::ModRMImm8, cpu_op_mov_rm8_imm8>},
    {0xC7, 0xC7, cpu_instruction<CpuForm::ModRMImm16, cpu_op_mov_rm16_imm16>},
    {0xB0, 0xB7, nullptr, cpu_register_handlers<CpuForm::RegisterImm8, cpu_op_mov_r8_imm8>},
    {0xB8, 0xBF, nullptr, cpu_register_handlers<CpuForm::RegisterImm16, cpu_op_mov_r16_imm16>},
    {0xA0, 0xA0, cpu_instruction<CpuForm::Imm16, cpu_op_mov_al_moffs>},
    {0xA1, 0xA1, cpu_instruction<CpuForm::Imm16, cpu_op_mov_ax_moffs>},
    {0xA2, 0xA2, cpu_instruction<CpuForm::Imm16, cpu_op_mov_moffs_al>},
    {0xA3, 0xA3, cpu_instruction<CpuForm::Imm16, cpu_op_mov_moffs_ax>},
    {0x86, 0x86, cpu_instruction<CpuForm::ModRM, cpu_op_xchg_rm8_r8>},
    {0x87, 0x87, cpu_instruction<CpuForm::ModRM, cpu_op_xchg_rm16_r16>},
    {0x91, 0x97, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_xchg_ax_r16>},
    {0x8D, 0x8D, cpu_instruction<CpuForm::ModRM, cpu_op_lea>},
    {0xC5, 0xC5, cpu_instruction<CpuForm::ModRM, cpu_op_lds>},
    {0xC4, 0xC4, cpu_instruction<CpuForm::ModRM, cpu_op_les>},
    {0xD7, 0xD7, cpu_instruction<CpuForm::None, cpu_op_xlat>},
    {0x9F, 0x9F, cpu_instruction<CpuForm::None, cpu_op_lahf>},
    {0x9E, 0x9E, cpu_instruction<CpuForm::None, cpu_op_sahf>},
    {0xD6, 0xD6, cpu_instruction<CpuForm::None, cpu_op_salc>},
    {0x98, 0x98, cpu_instruction<CpuForm::None, cpu_op_cbw>},
    {0x99, 0x99, cpu_instruction<CpuForm::None, cpu_op_cwd>},
    {0x50, 0x53, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_push_r16>},
    {0x54, 0x54, cpu_instruction<CpuForm::None, cpu_op_push_sp>},
    {0x55, 0x57, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_push_r16>},
    {0x58, 0x5B, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_pop_r16>},
    {0x5C, 0x5C, cpu_instruction<CpuForm::None, cpu_op_pop_sp>},
    {0x5D, 0x5F, nullptr, cpu_register_handlers<CpuForm::Register, cpu_op_pop_r16>},
    {0x06, 0x06, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_ES, cpu_op_push_sreg>>},
    {0x0E, 0x0E, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_CS, cpu_op_push_sreg>>},
    {0x16, 0x16, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_SS, cpu_op_push_sreg>>},
    {0x1E, 0x1E, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_DS, cpu_op_push_sreg>>},
    {0x07, 0x07, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_ES, cpu_op_pop_sreg>>},
    {0x0F, 0x0F, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_CS, cpu_op_pop_sreg>>},
    {0x17, 0x17, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_SS, cpu_op_pop_sreg>>},
    {0x1F, 0x1F, cpu_instruction<CpuForm::SegmentReg, cpu_execute_with_segment<CPU_SEG_DS, cpu_op_pop_sreg>>},
    {0x9C, 0x9C, cpu_instruction<CpuForm::None, cpu_op_pushf>},
    {0x9D, 0x9D, cpu_instruction<CpuForm::None, cpu_op_popf>},
    {0x8F, 0x8F, cpu_instruction<CpuForm::ModRM, cpu_op_pop_rm16>},
    {0xE4, 0xE4, cpu_instruction<CpuForm::Imm8, cpu_op_in_al_imm8>},
    {0xE5, 0xE5, cpu_instruction<CpuForm::Imm8, cpu_op_in_ax_imm8>},
    {0xEC, 0xEC, cpu_instruction<CpuForm::None, cpu_op_in_al_dx>},
    {0xED, 0xED, cpu_instruction<CpuForm::None, cpu_op_in_ax_dx>},
    {0xE6, 0xE6, cpu_instruction<CpuForm::Imm8, cpu_op_out_imm8_al>},
    {0xE7, 0xE7, cpu_instruction<CpuForm::Imm8, cpu_op_out_imm8_ax>},
    {0xEE, 0xEE, cpu_instruction<CpuForm::None, cpu_op_out_dx_al>},
    {0xEF, 0xEF, cpu_instruction<CpuForm::None, cpu_op_out_dx_ax>},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const CpuOpcodeRange> cpu_transfer_opcodes()
{
    return kOpcodes;
}

// PUSH r/m16, FF and FE with reg 6 and 7. SP is decremented first, so a push of SP
// itself pushes the decremented value.
void cpu_op_push_rm16()
{
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp - 2);
    // Reading after the decrement is what makes a register operand of SP yield the new value: SP =
    // 0100 pushes 00FE. This order must stay.
    const uint16_t value = cpu_read_rm16();
    cpu_mem_write16(CPU_SEG_SS, cpu.regs.sp, value);
    // For FF the memory form comes to 15 + 9 = 24 clocks plus EA; for FE the group base is 0,
    // leaving 9 plus EA.
    cpu_add_memory_extra(cpu_mem_extra_push_rm);
}
