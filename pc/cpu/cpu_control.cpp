// Control transfer (jumps, loops, calls, returns, INT, INTO, IRET) and processor
// control (flag instructions, HLT, NOP, WAIT, ESC). Every transfer empties the
// prefetch queue at the end of its step.
#include "pc/cpu/cpu_decode.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// Handlers work out a target offset from the decoded operands, the stack or memory and pass it to
// cpu_jump; interrupts go through cpu_interrupt instead. They count on IP already pointing past
// the instruction, both as the base of relative jumps and as the return address of calls.
// Conditional jumps and loops share jump_short_if, which adds clocks only when the jump is taken.
// HLT and STI just leave a mark in cpu that the step logic acts on later. The rows are joined at
// compile time into the table that cpu_control_opcodes returns.
constexpr uint8_t kBreakpointVector = 3;
constexpr uint8_t kOverflowVector = 4;

uint16_t relative_short(const CpuOperands& op)
{
    // The displacement is signed and the sum wraps within 64 KB: with IP = 0102, a byte of FE (-2)
    // gives 0100, and with IP = FFFE, a byte of 04 gives 0002.
    return static_cast<uint16_t>(cpu.regs.ip + static_cast<int8_t>(op.imm8));
}

// Condition of 70-7F by the opcode's low four bits; odd codes negate even ones.
bool condition_holds(uint32_t code)
{
    const uint16_t f = cpu.regs.flags;
    // After a compare, SF differing from OF means the left operand was less as a signed number,
    // even where the subtraction overflowed.
    const bool sf_ne_of = ((f & CPU_FLAG_SF) != 0) != ((f & CPU_FLAG_OF) != 0);
    bool result;
    // Bits 1-3 choose the test and bit 0 inverts it. Opcode 7D has code 13: 13 >> 1 is 6, SF !=
    // OF, and the odd code turns it into "greater or equal".
    switch ((code >> 1) & 7) {
    case 0:
        result = f & CPU_FLAG_OF;
        break;
    case 1:
        result = f & CPU_FLAG_CF;
        break;
    case 2:
        result = f & CPU_FLAG_ZF;
        break;
    case 3:
        // Either flag is enough: unsigned below or equal.
        result = f & (CPU_FLAG_CF | CPU_FLAG_ZF);
        break;
    case 4:
        result = f & CPU_FLAG_SF;
        break;
    case 5:
        result = f & CPU_FLAG_PF;
        break;
    case 6:
        result = sf_ne_of;
        break;
    default:
        result = (f & CPU_FLAG_ZF) || sf_ne_of;
        break;
    }
    return (code & 1) ? !result : result;
}

void jump_short_if(bool taken, uint32_t extra_clocks, const CpuOperands& op)
{
    // When not taken, IP already points at the next instruction and nothing has to be done.
    if (taken) {
        cpu.clocks += extra_clocks;
        cpu_jump(relative_short(op));
    }
}

void far_return(uint16_t release)
{
    // IP comes off first because a far call pushes it last. The release, in bytes, is added only
    // after both pops, since the arguments lie above the return address.
    const uint16_t ip = cpu_pop16();
    cpu.regs.cs = cpu_pop16();
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp + release);
    cpu_jump(ip);
}

// 70-7F: one instantiation per condition code (the opcode's low four bits).
template <uint32_t Code>
void cpu_op_jcc(const CpuOperands& op)
{
    jump_short_if(condition_holds(Code), cpu_taken_jump_clocks, op);
}

void cpu_op_jcxz(const CpuOperands& op)
{
    jump_short_if(cpu.regs.cx == 0, cpu_taken_jump_clocks, op);
}

void cpu_op_loop(const CpuOperands& op)
{
    // The count drops before the test, so CX = 0 wraps to FFFF and the loop runs 65536 times. The
    // flags are not touched, which lets LOOPZ and LOOPNZ test the ZF left by the loop body.
    --cpu.regs.cx;
    jump_short_if(cpu.regs.cx != 0, cpu_taken_jump_clocks, op);
}

void cpu_op_loopz(const CpuOperands& op)
{
    --cpu.regs.cx;
    jump_short_if(cpu.regs.cx != 0 && cpu_flag(CPU_FLAG_ZF), cpu_taken_jump_clocks, op);
}

void cpu_op_loopnz(const CpuOperands& op)
{
    --cpu.regs.cx;
    jump_short_if(cpu.regs.cx != 0 && !cpu_flag(CPU_FLAG_ZF), cpu_taken_loopnz_clocks, op);
}

void cpu_op_jmp_short(const CpuOperands& op)
{
    cpu_jump(relative_short(op));
}

void cpu_op_jmp_near(const CpuOperands& op)
{
    // No sign handling is needed at 16 bits, because the cast wraps: IP = 0103 plus FFFD gives
    // 0100, three bytes back.
    cpu_jump(static_cast<uint16_t>(cpu.regs.ip + op.imm16));
}

void cpu_op_jmp_far(const CpuOperands& op)
{
    cpu.regs.cs = op.far_segment;
    cpu_jump(op.imm16);
}

void cpu_op_call_near(const CpuOperands& op)
{
    cpu_push16(cpu.regs.ip);
    cpu_jump(static_cast<uint16_t>(cpu.regs.ip + op.imm16));
}

void cpu_op_call_far(const CpuOperands& op)
{
    // CS goes first and IP second, the order far_return relies on. Both pushes must come before CS
    // is overwritten.
    cpu_push16(cpu.regs.cs);
    cpu_push16(cpu.regs.ip);
    cpu.regs.cs = op.far_segment;
    cpu_jump(op.imm16);
}

void cpu_op_ret()
{
    cpu_jump(cpu_pop16());
}

void cpu_op_ret_imm(const CpuOperands& op)
{
    const uint16_t ip = cpu_pop16();
    // RET 4 with SP = 0100 pops the return address, leaving 0102, and then skips four bytes of
    // arguments to 0106.
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp + op.imm16);
    cpu_jump(ip);
}

void cpu_op_retf()
{
    far_return(0);
}

void cpu_op_retf_imm(const CpuOperands& op)
{
    far_return(op.imm16);
}

void cpu_op_int3()
{
    cpu_interrupt(kBreakpointVector);
}

void cpu_op_int(const CpuOperands& op)
{
    cpu_interrupt(op.imm8);
}

void cpu_op_into()
{
    // With OF clear, execution continues at the next instruction and no extra clocks are charged.
    if (cpu_flag(CPU_FLAG_OF)) {
        cpu.clocks += cpu_into_taken_clocks;
        cpu_interrupt(kOverflowVector);
    }
}

void cpu_op_iret()
{
    // The pops mirror cpu_interrupt, which pushes the flags, CS and then IP. Restoring the flags
    // also brings back the IF and TF that it cleared on entry.
    const uint16_t ip = cpu_pop16();
    cpu.regs.cs = cpu_pop16();
    cpu.regs.flags = cpu_normalize_flags(cpu_pop16());
    cpu_jump(ip);
}

void cpu_op_clc()
{
    cpu_set_flag(CPU_FLAG_CF, false);
}

void cpu_op_stc()
{
    cpu_set_flag(CPU_FLAG_CF, true);
}

void cpu_op_cmc()
{
    cpu.regs.flags ^= CPU_FLAG_CF;
}

void cpu_op_cli()
{
    cpu_set_flag(CPU_FLAG_IF, false);
}

// STI holds off interrupts until the instruction after it has run.
void cpu_op_sti()
{
    cpu_set_flag(CPU_FLAG_IF, true);
    // cpu_check_interrupts clears this at the end of STI's own step and accepts no maskable
    // interrupt there, so the earliest one comes after the following instruction.
    cpu.interrupt_shadow = 1;
}

void cpu_op_cld()
{
    cpu_set_flag(CPU_FLAG_DF, false);
}

void cpu_op_std()
{
    cpu_set_flag(CPU_FLAG_DF, true);
}

void cpu_op_hlt()
{
    // Later steps then go to halted_step, until cpu_interrupt sets next_step back to Start.
    cpu.next_step = CpuStep::Halted;
}

// NOP, WAIT and ESC (whose operand the decoder has already consumed).
void cpu_op_nop()
{
}

// 60-6F, C0, C1, C8 and C9 are aliases of 70-7F, C2, C3, CA and CB (cpu_decode.cpp).
// ESC (D8-DF) decodes its ModRM operand and does nothing else.
template <size_t... Codes>
constexpr std::array<CpuOpcodeRange, sizeof...(Codes)> conditional_jumps(std::index_sequence<Codes...>)
{
    // Expands to one row per code, 0 giving opcode 70 and 15 giving 7F. The casts are needed
    // because braces reject narrowing from size_t.
    return {{{static_cast<uint8_t>(0x70 + Codes), static_cast<uint8_t>(0x70 + Codes),
              cpu_instruction<CpuForm::Imm8, cpu_op_jcc<Codes>>}...}};
}

constexpr auto kConditionalJumps = conditional_jumps(std::make_index_sequence<16>());

// The form decides which operand bytes are consumed, so a wrong one would leave IP off the next
// instruction and spoil return addresses as well.
constexpr CpuOpcodeRange kOthers[] = {
    {0xE3, 0xE3, cpu_instruction<CpuForm::Imm8, cpu_op_jcxz>},
    {0xE2, 0xE2, cpu_instruction<CpuForm::Imm8, cpu_op_loop>},
    {0xE1, 0xE1, cpu_instruction<CpuForm::Imm8, cpu_op_loopz>},
    {0xE0, 0xE0, cpu_instruction<CpuForm::Imm8, cpu_op_loopnz>},
    {0xEB, 0xEB, cpu_instruction<CpuForm::Imm8, cpu_op_jmp_short>},
    {0xE9, 0xE9, cpu_instruction<CpuForm::Imm16, cpu_op_jmp_near>},
    {0xEA, 0xEA, cpu_instruction<CpuForm::FarPointer, cpu_op_jmp_far>},
    {0xE8, 0xE8, cpu_instruction<CpuForm::Imm16, cpu_op_call_near>},
    {0x9A, 0x9A, cpu_instruction<CpuForm::FarPointer, cpu_op_call_far>},
    {0xC3, 0xC3, cpu_instruction<CpuForm::None, cpu_op_ret>},
    {0xC2, 0xC2, cpu_instruction<CpuForm::Imm16, cpu_op_ret_imm>},
    {0xCB, 0xCB, cpu_instruction<CpuForm::None, cpu_op_retf>},
    {0xCA, 0xCA, cpu_instruction<CpuForm::Imm16, cpu_op_retf_imm>},
    {0xCC, 0xCC, cpu_instruction<CpuForm::None, cpu_op_int3>},
    {0xCD, 0xCD, cpu_instruction<CpuForm::Imm8, cpu_op_int>},
    {0xCE, 0xCE, cpu_instruction<CpuForm::None, cpu_op_into>},
    {0xCF, 0xCF, cpu_instruction<CpuForm::None, cpu_op_iret>},
    {0xF8, 0xF8, cpu_instruction<CpuForm::None, cpu_op_clc>},
    {0xF9, 0xF9, cpu_instruction<CpuForm::None, cpu_op_stc>},
    {0xF5, 0xF5, cpu_instruction<CpuForm::None, cpu_op_cmc>},
    {0xFA, 0xFA, cpu_instruction<CpuForm::None, cpu_op_cli>},
    {0xFB, 0xFB, cpu_instruction<CpuForm::None, cpu_op_sti>},
    {0xFC, 0xFC, cpu_instruction<CpuForm::None, cpu_op_cld>},
    {0xFD, 0xFD, cpu_instruction<CpuForm::None, cpu_op_std>},
    {0xF4, 0xF4, cpu_instruction<CpuForm::None, cpu_op_hlt>},
    {0x90, 0x90, cpu_instruction<CpuForm::None, cpu_op_nop>},
    {0x9B, 0x9B, cpu_instruction<CpuForm::None, cpu_op_nop>},
    {0xD8, 0xDF, cpu_instruction<CpuForm::ModRM, cpu_op_nop>},
};

constexpr auto kOpcodes = [] {
    // The size follows both arrays, 16 + 28 = 44 rows, so a row added to kOthers needs no change
    // here.
    std::array<CpuOpcodeRange, std::size(kConditionalJumps) + std::size(kOthers)> table{};
    size_t n = 0;
    for (const CpuOpcodeRange& range : kConditionalJumps) {
        table[n++] = range;
    }
    for (const CpuOpcodeRange& range : kOthers) {
        table[n++] = range;
    }
    return table;
}();

}  // namespace

std::span<const CpuOpcodeRange> cpu_control_opcodes()
{
    return kOpcodes;
}

// Indirect jumps and calls: FF and FE with reg 2 to 5.
void cpu_op_jmp_near_rm()
{
    const uint16_t target = cpu_read_rm16();
    cpu_add_memory_extra(cpu_mem_extra_jmp_near_rm);
    cpu_jump(target);
}

void cpu_op_jmp_far_mem()
{
    uint16_t offset = 0;
    uint16_t segment = 0;
    cpu_read_far_pointer(offset, segment);
    cpu.regs.cs = segment;
    cpu_jump(offset);
}

// The target is read before the push, so CALL SP goes to SP's value before it.
void cpu_op_call_near_rm()
{
    const uint16_t target = cpu_read_rm16();
    cpu_push16(cpu.regs.ip);
    cpu_add_memory_extra(cpu_mem_extra_call_near_rm);
    cpu_jump(target);
}

void cpu_op_call_far_mem()
{
    uint16_t offset = 0;
    uint16_t segment = 0;
    // The pointer is read in full before the pushes, which could overwrite it if it lay just below
    // the top of the stack.
    cpu_read_far_pointer(offset, segment);
    cpu_push16(cpu.regs.cs);
    cpu_push16(cpu.regs.ip);
    cpu.regs.cs = segment;
    cpu_jump(offset);
}
