// Constant tables of the 8088: base clocks per opcode, the group clock tables, the
// effective-address clocks, the opcode alias map and the parity flags.
//
// Clock counts are the 8088's execution clocks per instruction form as documented for
// the processor (register forms; handlers add the memory-operand extras). Bus transfers
// are counted apart, at 2 clocks per byte, and the step costs the larger of the two.
#pragma once

#include <array>
#include <cstdint>

// Base clocks by opcode after the alias map. Zero entries never index the table:
// prefixes, aliased opcodes, and F6, F7, FE, FF, which use the group tables.
inline constexpr uint16_t cpu_base_clocks[256] = {
    //        x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    /* 0x */ 3,  3,  3,  3,  4,  4,  14, 12, 3,  3,  3,  3,  4,  4,  14, 12,
    /* 1x */ 3,  3,  3,  3,  4,  4,  14, 12, 3,  3,  3,  3,  4,  4,  14, 12,
    /* 2x */ 3,  3,  3,  3,  4,  4,  0,  4,  3,  3,  3,  3,  4,  4,  0,  4,
    /* 3x */ 3,  3,  3,  3,  4,  4,  0,  8,  3,  3,  3,  3,  4,  4,  0,  8,
    /* 4x */ 3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,
    /* 5x */ 15, 15, 15, 15, 15, 15, 15, 15, 12, 12, 12, 12, 12, 12, 12, 12,
    /* 6x */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 7x */ 4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    /* 8x */ 4,  4,  4,  4,  3,  3,  4,  4,  2,  2,  2,  2,  2,  2,  2,  12,
    /* 9x */ 3,  3,  3,  3,  3,  3,  3,  3,  2,  5,  36, 4,  14, 12, 4,  4,
    /* Ax */ 14, 14, 14, 14, 18, 26, 22, 22, 4,  4,  11, 15, 12, 12, 15, 15,
    /* Bx */ 4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    /* Cx */ 0,  0,  24, 20, 24, 24, 4,  4,  0,  0,  33, 34, 72, 71, 4,  44,
    /* Dx */ 2,  2,  8,  8,  83, 60, 3,  11, 2,  2,  2,  2,  2,  2,  2,  2,
    /* Ex */ 5,  6,  5,  6,  14, 14, 14, 14, 23, 15, 15, 15, 12, 12, 12, 12,
    /* Fx */ 0,  0,  0,  0,  2,  2,  0,  0,  2,  2,  2,  2,  2,  2,  0,  0,
};

// Group opcodes, by ModRM reg. DIV and IDIV (reg 6, 7) charge their whole cost in the
// handler; FE with reg 2-7 costs only its EA, handler and bus clocks.
inline constexpr uint16_t cpu_group_clocks_f6[8] = {5, 5, 3, 3, 70, 80, 0, 0};
inline constexpr uint16_t cpu_group_clocks_f7[8] = {5, 5, 3, 3, 118, 128, 0, 0};
inline constexpr uint16_t cpu_group_clocks_fe[8] = {3, 3, 0, 0, 0, 0, 0, 0};
inline constexpr uint16_t cpu_group_clocks_ff[8] = {3, 3, 16, 53, 11, 24, 15, 15};

// Effective-address clocks by rm, and what an 8- or 16-bit displacement adds.
inline constexpr uint8_t cpu_ea_clocks[8] = {7, 8, 8, 7, 5, 5, 6, 5};
inline constexpr uint8_t cpu_ea_displacement_clocks = 4;

// Memory extras: execution clocks a handler adds when its ModRM operand is in memory,
// the 8088's documented clocks for the memory form less the register form's base clocks
// above (the EA clocks and the bus clocks come on top).
inline constexpr uint32_t cpu_mem_extra_alu_rm_reg = 21;    // 00-39 ALU r/m, reg (not CMP): read, write back
inline constexpr uint32_t cpu_mem_extra_alu_reg_rm = 10;    // 00-3B ALU reg, r/m; CMP either way
inline constexpr uint32_t cpu_mem_extra_alu_rm_imm = 19;    // 80-83 ALU r/m, imm (not CMP)
inline constexpr uint32_t cpu_mem_extra_cmp_rm_imm = 10;    // 80-83 CMP r/m, imm
inline constexpr uint32_t cpu_mem_extra_test_rm_reg = 10;   // 84, 85
inline constexpr uint32_t cpu_mem_extra_test_rm_imm = 6;    // F6/F7 reg 0, 1
inline constexpr uint32_t cpu_mem_extra_not_neg = 21;       // F6/F7 reg 2, 3
inline constexpr uint32_t cpu_mem_extra_inc_dec = 20;       // FE/FF reg 0, 1
inline constexpr uint32_t cpu_mem_extra_mov_rm_reg = 11;    // 88, 89, 8C
inline constexpr uint32_t cpu_mem_extra_mov_reg_rm = 10;    // 8A, 8B, 8E, C6, C7
inline constexpr uint32_t cpu_mem_extra_xchg = 21;          // 86, 87
inline constexpr uint32_t cpu_mem_extra_pop_rm = 13;        // 8F
inline constexpr uint32_t cpu_mem_extra_push_rm = 9;        // FF reg 6, 7
inline constexpr uint32_t cpu_mem_extra_jmp_near_rm = 7;    // FF reg 4
inline constexpr uint32_t cpu_mem_extra_call_near_rm = 13;  // FF reg 2
inline constexpr uint32_t cpu_mem_extra_shift_by_1 = 21;    // D0, D1
inline constexpr uint32_t cpu_mem_extra_shift_by_cl = 20;   // D2, D3

// Clocks that depend on what an instruction does, from the same timing table.
inline constexpr uint32_t cpu_shift_clocks_per_bit = 4;  // D2, D3: each step of the count
inline constexpr uint32_t cpu_taken_jump_clocks = 12;    // 70-7F, E1-E3 when they jump
inline constexpr uint32_t cpu_taken_loopnz_clocks = 14;  // E0 when it jumps
inline constexpr uint32_t cpu_into_taken_clocks = 69;    // CE when OF is set
inline constexpr uint32_t cpu_repeat_end_clocks = 1;     // a repetition that finds CX = 0
inline constexpr uint32_t cpu_halt_wake_clocks = 1;      // a halted processor takes an interrupt
// DIV and IDIV: their whole cost, charged also when they raise the divide error.
inline constexpr uint32_t cpu_div8_clocks = 80;
inline constexpr uint32_t cpu_idiv8_clocks = 101;
inline constexpr uint32_t cpu_div16_clocks = 144;
inline constexpr uint32_t cpu_idiv16_clocks = 165;
// Each byte transferred on the bus (an operand, a stack byte, a fetched code byte).
inline constexpr uint32_t cpu_bus_clocks_per_byte = 2;

// Undocumented opcode aliases: 60-6F are the conditional jumps 70-7F, C0/C1 are
// RET imm16/RET, C8/C9 are RETF imm16/RETF.
inline constexpr std::array<uint8_t, 256> cpu_alias_map = [] {
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) {
        map[i] = static_cast<uint8_t>(i);
    }
    for (int i = 0x60; i <= 0x6F; ++i) {
        map[i] = static_cast<uint8_t>(i + 0x10);
    }
    map[0xC0] = 0xC2;
    map[0xC1] = 0xC3;
    map[0xC8] = 0xCA;
    map[0xC9] = 0xCB;
    return map;
}();

// 1 when the byte has an even number of one bits.
inline constexpr std::array<uint8_t, 256> cpu_parity = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int ones = 0;
        for (int bit = 0; bit < 8; ++bit) {
            ones += (i >> bit) & 1;
        }
        table[i] = (ones % 2 == 0) ? 1 : 0;
    }
    return table;
}();

// SF, ZF and PF of each byte value, as FLAGS bits.
inline constexpr std::array<uint8_t, 256> cpu_szp8_table = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>((i & 0x80) | (i == 0 ? 0x40 : 0) | (cpu_parity[i] ? 0x04 : 0));
    }
    return table;
}();
