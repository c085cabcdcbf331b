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

// Effective-address clocks by rm (a displacement adds 4 more).
inline constexpr uint8_t cpu_ea_clocks[8] = {7, 8, 8, 7, 5, 5, 6, 5};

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
