// Inside the 8088: the processor state, operand access, the stack, flag helpers and the
// instruction handlers of every family. Only the processor's own files include this.
#pragma once

#include "pc/bus.h"
#include "pc/cpu.h"
#include "pc/cpu_tables.h"

#include <cstdint>

using CpuHandler = void (*)();

// Segment index of the latches and of the segment forms of MOV, PUSH and POP.
constexpr int32_t CPU_SEG_ES = 0;
constexpr int32_t CPU_SEG_CS = 1;
constexpr int32_t CPU_SEG_SS = 2;
constexpr int32_t CPU_SEG_DS = 3;

constexpr uint8_t CPU_PREFIX_REPNE = 0xF2;
constexpr uint8_t CPU_PREFIX_REP = 0xF3;

constexpr uint16_t CPU_FLAGS_ARITH =
    CPU_FLAG_CF | CPU_FLAG_PF | CPU_FLAG_AF | CPU_FLAG_ZF | CPU_FLAG_SF | CPU_FLAG_OF;

struct CpuState {
    CpuRegisters regs;
    uint8_t opcode = 0;           // after the alias map
    CpuHandler handler = nullptr;  // chosen by the decoder
    uint32_t consumed = 0;        // instruction bytes taken after the opcode
    uint16_t start_ip = 0;        // first byte of the instruction (its first prefix)
    uint8_t mod = 0;
    uint8_t reg = 0;
    uint8_t rm = 0;
    uint16_t displacement = 0;
    uint16_t ea = 0;              // offset of the ModRM memory operand
    uint32_t ea_clocks = 0;
    uint8_t repeat = 0;           // 0, or the REP/REPNE prefix of a string instruction in progress
    uint8_t imm8 = 0;
    uint16_t imm16 = 0;
    uint16_t far_segment = 0;
    uint8_t opcode_reg = 0;        // low three bits of the opcode
    int32_t push_pop_segment = CPU_SEG_DS;
    uint32_t clocks = 0;          // execution clocks of the step
    uint32_t bus_clocks = 0;      // bus transfer clocks of the step
    int32_t data_segment = CPU_SEG_DS;
    int32_t stack_segment = CPU_SEG_SS;
    uint8_t flush = 0;            // control moved: the queue empties at the end of the step
    uint8_t halted = 0;
    uint8_t negate_quotient = 0;  // REP/REPNE before F6/F7
    uint16_t fixed_flags = CPU_FLAGS_FIXED;
    uint8_t shift_count = 0;
    uint8_t queue[4] = {};
    uint32_t queue_head = 0;
    uint32_t queue_length = 0;

    int32_t ea_segment = CPU_SEG_DS;  // segment of the ModRM memory operand
    uint16_t base_clocks = 0;          // of the decoded instruction, charged per iteration
    uint8_t interrupt_shadow = 0;      // MOV SS, POP SS, STI: no interrupt at this step's end
    uint8_t trap_armed = 0;            // TF was set when the step began
    uint8_t prefix_run = 0;            // a bounded prefix run continues at the next step
    uint32_t idle_limit = 1;           // longest halted step
};

extern CpuState cpu;

// ---- Registers ----

inline uint8_t* cpu_reg8_ptr(uint32_t number)
{
    // AL CL DL BL AH CH DH BH inside AX CX DX BX, low byte first.
    static constexpr uint8_t offsets[8] = {0, 4, 6, 2, 1, 5, 7, 3};
    return reinterpret_cast<uint8_t*>(&cpu.regs) + offsets[number & 7];
}

inline uint16_t* cpu_reg16_ptr(uint32_t number)
{
    switch (number & 7) {
    case 0: return &cpu.regs.ax;
    case 1: return &cpu.regs.cx;
    case 2: return &cpu.regs.dx;
    case 3: return &cpu.regs.bx;
    case 4: return &cpu.regs.sp;
    case 5: return &cpu.regs.bp;
    case 6: return &cpu.regs.si;
    default: return &cpu.regs.di;
    }
}

inline uint16_t& cpu_sreg(int32_t index)
{
    switch (index & 3) {
    case CPU_SEG_ES: return cpu.regs.es;
    case CPU_SEG_CS: return cpu.regs.cs;
    case CPU_SEG_SS: return cpu.regs.ss;
    default: return cpu.regs.ds;
    }
}

// Loads ES, CS, SS or DS; nothing else happens (no flush, no interrupt shadow).
inline void cpu_write_sreg(int32_t index, uint16_t value)
{
    cpu_sreg(index) = value;
}

// ---- Flags ----

inline bool cpu_flag(uint16_t mask)
{
    return (cpu.regs.flags & mask) != 0;
}

inline void cpu_set_flag(uint16_t mask, bool on)
{
    cpu.regs.flags = on ? static_cast<uint16_t>(cpu.regs.flags | mask)
                        : static_cast<uint16_t>(cpu.regs.flags & ~mask);
}

inline uint16_t cpu_szp8_bits(uint32_t value)
{
    const uint8_t low = static_cast<uint8_t>(value);
    return static_cast<uint16_t>((low & 0x80) | (low == 0 ? CPU_FLAG_ZF : 0) |
                                 (cpu_parity[low] ? CPU_FLAG_PF : 0));
}

inline uint16_t cpu_szp16_bits(uint32_t value)
{
    const uint16_t word = static_cast<uint16_t>(value);
    return static_cast<uint16_t>(((word >> 8) & 0x80) | (word == 0 ? CPU_FLAG_ZF : 0) |
                                 (cpu_parity[word & 0xFF] ? CPU_FLAG_PF : 0));
}

inline void cpu_set_szp8(uint32_t value)
{
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_PF)) |
                                           cpu_szp8_bits(value));
}

inline void cpu_set_szp16(uint32_t value)
{
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_PF)) |
                                           cpu_szp16_bits(value));
}

// FLAGS as stored or loaded whole: bits 3 and 5 clear, bit 1 and 12-15 set.
inline uint16_t cpu_normalize_flags(uint16_t value)
{
    return static_cast<uint16_t>((value & CPU_FLAGS_WRITABLE) | cpu.fixed_flags);
}

// ---- Memory and instruction stream ----

inline uint32_t cpu_linear(uint16_t segment, uint16_t offset)
{
    return (static_cast<uint32_t>(segment) << 4) + offset;
}

inline uint8_t cpu_mem_read8(int32_t segment, uint16_t offset)
{
    cpu.bus_clocks += 2;
    return bus_mem_read(cpu_linear(cpu_sreg(segment), offset));
}

inline uint16_t cpu_mem_read16(int32_t segment, uint16_t offset)
{
    const uint16_t base = cpu_sreg(segment);
    cpu.bus_clocks += 4;
    const uint8_t low = bus_mem_read(cpu_linear(base, offset));
    const uint8_t high = bus_mem_read(cpu_linear(base, static_cast<uint16_t>(offset + 1)));
    return static_cast<uint16_t>(low | (high << 8));
}

inline void cpu_mem_write8(int32_t segment, uint16_t offset, uint8_t value)
{
    cpu.bus_clocks += 2;
    bus_mem_write(cpu_linear(cpu_sreg(segment), offset), value);
}

inline void cpu_mem_write16(int32_t segment, uint16_t offset, uint16_t value)
{
    const uint16_t base = cpu_sreg(segment);
    cpu.bus_clocks += 4;
    bus_mem_write(cpu_linear(base, offset), static_cast<uint8_t>(value));
    bus_mem_write(cpu_linear(base, static_cast<uint16_t>(offset + 1)), static_cast<uint8_t>(value >> 8));
}

// Next instruction byte: from the prefetch queue when it holds one, else from memory.
inline uint8_t cpu_fetch_byte()
{
    uint8_t value;
    if (cpu.queue_length > 0) {
        value = cpu.queue[cpu.queue_head];
        cpu.queue_head = (cpu.queue_head + 1) & 3;
        --cpu.queue_length;
    } else {
        cpu.bus_clocks += 2;
        value = bus_mem_read(cpu_linear(cpu.regs.cs, static_cast<uint16_t>(cpu.regs.ip + cpu.consumed)));
    }
    ++cpu.consumed;
    return value;
}

inline uint16_t cpu_fetch_word()
{
    const uint8_t low = cpu_fetch_byte();
    return static_cast<uint16_t>(low | (cpu_fetch_byte() << 8));
}

// ---- Stack ----

inline void cpu_push16(uint16_t value)
{
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp - 2);
    cpu_mem_write16(CPU_SEG_SS, cpu.regs.sp, value);
}

inline uint16_t cpu_pop16()
{
    const uint16_t value = cpu_mem_read16(CPU_SEG_SS, cpu.regs.sp);
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp + 2);
    return value;
}

// ---- ModRM operands ----

inline bool cpu_rm_is_memory()
{
    return cpu.mod != 3;
}

inline int32_t cpu_ea_segment()
{
    return cpu.ea_segment;
}

inline uint8_t cpu_read_rm8()
{
    return cpu.mod == 3 ? *cpu_reg8_ptr(cpu.rm) : cpu_mem_read8(cpu.ea_segment, cpu.ea);
}

inline uint16_t cpu_read_rm16()
{
    return cpu.mod == 3 ? *cpu_reg16_ptr(cpu.rm) : cpu_mem_read16(cpu.ea_segment, cpu.ea);
}

inline void cpu_write_rm8(uint8_t value)
{
    if (cpu.mod == 3) {
        *cpu_reg8_ptr(cpu.rm) = value;
    } else {
        cpu_mem_write8(cpu.ea_segment, cpu.ea, value);
    }
}

inline void cpu_write_rm16(uint16_t value)
{
    if (cpu.mod == 3) {
        *cpu_reg16_ptr(cpu.rm) = value;
    } else {
        cpu_mem_write16(cpu.ea_segment, cpu.ea, value);
    }
}

// Adds the handler's extra clocks for a memory operand.
inline void cpu_add_memory_extra(uint32_t clocks)
{
    if (cpu.mod != 3) {
        cpu.clocks += clocks;
    }
}

// Transfers control: loads IP and marks the queue for flushing.
inline void cpu_jump(uint16_t ip)
{
    cpu.regs.ip = ip;
    cpu.flush = 1;
}

// ---- Core operations (cpu_core.cpp, cpu_decode.cpp) ----

void cpu_decode_modrm();
void cpu_decode();
void cpu_interrupt(uint8_t vector);
void cpu_check_interrupts();

// ---- Handlers (one file per family) ----

// Arithmetic and logic (cpu_arith.cpp).
void cpu_op_alu_rm_reg8();
void cpu_op_alu_rm_reg16();
void cpu_op_alu_reg_rm8();
void cpu_op_alu_reg_rm16();
void cpu_op_alu_al_imm8();
void cpu_op_alu_ax_imm16();
extern const CpuHandler cpu_group1_handlers[16];
void cpu_op_test_rm_reg8();
void cpu_op_test_rm_reg16();
void cpu_op_test_al_imm8();
void cpu_op_test_ax_imm16();
void cpu_op_test_rm_imm8();
void cpu_op_test_rm_imm16();
void cpu_op_not8();
void cpu_op_not16();
void cpu_op_neg8();
void cpu_op_neg16();
void cpu_op_inc_r16();
void cpu_op_dec_r16();
void cpu_op_inc_rm8();
void cpu_op_dec_rm8();
void cpu_op_inc_rm16();
void cpu_op_dec_rm16();
void cpu_shift_group8();
void cpu_shift_group16();

// Multiply, divide and decimal adjust (cpu_muldiv.cpp).
void cpu_op_mul8();
void cpu_op_imul8();
void cpu_op_div8();
void cpu_op_idiv8();
void cpu_op_mul16();
void cpu_op_imul16();
void cpu_op_div16();
void cpu_op_idiv16();
void cpu_op_daa();
void cpu_op_das();
void cpu_op_aaa();
void cpu_op_aas();
void cpu_op_aam();
void cpu_op_aad();

// Data transfer and stack (cpu_transfer.cpp).
void cpu_op_mov_rm8_r8();
void cpu_op_mov_rm16_r16();
void cpu_op_mov_r8_rm8();
void cpu_op_mov_r16_rm16();
void cpu_op_mov_rm16_sreg();
void cpu_op_mov_sreg_rm16();
void cpu_op_mov_rm8_imm8();
void cpu_op_mov_rm16_imm16();
void cpu_op_mov_r8_imm8();
void cpu_op_mov_r16_imm16();
void cpu_op_mov_al_moffs();
void cpu_op_mov_ax_moffs();
void cpu_op_mov_moffs_al();
void cpu_op_mov_moffs_ax();
void cpu_op_xchg_rm8_r8();
void cpu_op_xchg_rm16_r16();
void cpu_op_xchg_ax_r16();
void cpu_op_lea();
void cpu_op_lds();
void cpu_op_les();
void cpu_op_xlat();
void cpu_op_lahf();
void cpu_op_sahf();
void cpu_op_salc();
void cpu_op_cbw();
void cpu_op_cwd();
void cpu_op_push_r16();
void cpu_op_push_sp();
void cpu_op_pop_r16();
void cpu_op_pop_sp();
void cpu_op_push_sreg();
void cpu_op_pop_sreg();
void cpu_op_pushf();
void cpu_op_popf();
void cpu_op_pop_rm16();
void cpu_op_push_rm16();
void cpu_op_in_al_imm8();
void cpu_op_in_ax_imm8();
void cpu_op_in_al_dx();
void cpu_op_in_ax_dx();
void cpu_op_out_imm8_al();
void cpu_op_out_imm8_ax();
void cpu_op_out_dx_al();
void cpu_op_out_dx_ax();

// String instructions (cpu_string.cpp).
void cpu_op_movsb();
void cpu_op_movsw();
void cpu_op_cmpsb();
void cpu_op_cmpsw();
void cpu_op_stosb();
void cpu_op_stosw();
void cpu_op_lodsb();
void cpu_op_lodsw();
void cpu_op_scasb();
void cpu_op_scasw();

// Control transfer and processor control (cpu_control.cpp).
void cpu_op_jcc();
void cpu_op_jcxz();
void cpu_op_loop();
void cpu_op_loopz();
void cpu_op_loopnz();
void cpu_op_jmp_short();
void cpu_op_jmp_near();
void cpu_op_jmp_far();
void cpu_op_jmp_near_rm();
void cpu_op_jmp_far_mem();
void cpu_op_call_near();
void cpu_op_call_far();
void cpu_op_call_near_rm();
void cpu_op_call_far_mem();
void cpu_op_ret();
void cpu_op_ret_imm();
void cpu_op_retf();
void cpu_op_retf_imm();
void cpu_op_int3();
void cpu_op_int();
void cpu_op_into();
void cpu_op_iret();
void cpu_op_clc();
void cpu_op_stc();
void cpu_op_cmc();
void cpu_op_cli();
void cpu_op_sti();
void cpu_op_cld();
void cpu_op_std();
void cpu_op_hlt();
void cpu_op_nop();
