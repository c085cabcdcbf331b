// ALU operations of the 8088: each takes its operands, returns the result and sets the
// flags eagerly (FLAGS always holds the flags of the last flag-setting operation).
#pragma once

#include "pc/cpu/cpu_internal.h"

#include <cstdint>

namespace cpu_alu_detail {

// Flags of ADD-like and SUB-like results r of w-bit operands a and b (w = 8 or 16), r
// computed in 32 bits: CF is bit w of r (carry or borrow out), AF the carry out of bit
// 3, OF set when the sign of r differs from what the operands' signs allow.
template <int Bits>
inline uint16_t szp_flags(uint32_t r)
{
    return Bits == 8 ? cpu_szp8_bits(r) : cpu_szp16_bits(r);
}

template <int Bits>
inline uint16_t add_flags(uint32_t a, uint32_t b, uint32_t r)
{
    const uint32_t overflow = ((a ^ r) & (b ^ r)) >> (Bits - 1) & 1;  // a and b alike, r not
    return static_cast<uint16_t>(szp_flags<Bits>(r) | ((r >> Bits) & 1) | ((a ^ b ^ r) & CPU_FLAG_AF) |
                                 (overflow << 11));
}

template <int Bits>
inline uint16_t sub_flags(uint32_t a, uint32_t b, uint32_t r)
{
    const uint32_t overflow = ((a ^ b) & (a ^ r)) >> (Bits - 1) & 1;  // a and b differ, r not a
    return static_cast<uint16_t>(szp_flags<Bits>(r) | ((r >> Bits) & 1) | ((a ^ b ^ r) & CPU_FLAG_AF) |
                                 (overflow << 11));
}

inline void set_arith(uint16_t bits)
{
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~CPU_FLAGS_ARITH) | bits);
}

}  // namespace cpu_alu_detail

inline uint8_t cpu_alu_add8(uint8_t a, uint8_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) + b;
    cpu_alu_detail::set_arith(cpu_alu_detail::add_flags<8>(a, b, r));
    return static_cast<uint8_t>(r);
}

inline uint16_t cpu_alu_add16(uint16_t a, uint16_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) + b;
    cpu_alu_detail::set_arith(cpu_alu_detail::add_flags<16>(a, b, r));
    return static_cast<uint16_t>(r);
}

inline uint8_t cpu_alu_adc8(uint8_t a, uint8_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) + b + (cpu.regs.flags & CPU_FLAG_CF);
    cpu_alu_detail::set_arith(cpu_alu_detail::add_flags<8>(a, b, r));
    return static_cast<uint8_t>(r);
}

inline uint16_t cpu_alu_adc16(uint16_t a, uint16_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) + b + (cpu.regs.flags & CPU_FLAG_CF);
    cpu_alu_detail::set_arith(cpu_alu_detail::add_flags<16>(a, b, r));
    return static_cast<uint16_t>(r);
}

inline uint8_t cpu_alu_sub8(uint8_t a, uint8_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) - b;
    cpu_alu_detail::set_arith(cpu_alu_detail::sub_flags<8>(a, b, r));
    return static_cast<uint8_t>(r);
}

inline uint16_t cpu_alu_sub16(uint16_t a, uint16_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) - b;
    cpu_alu_detail::set_arith(cpu_alu_detail::sub_flags<16>(a, b, r));
    return static_cast<uint16_t>(r);
}

inline uint8_t cpu_alu_sbb8(uint8_t a, uint8_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) - b - (cpu.regs.flags & CPU_FLAG_CF);
    cpu_alu_detail::set_arith(cpu_alu_detail::sub_flags<8>(a, b, r));
    return static_cast<uint8_t>(r);
}

inline uint16_t cpu_alu_sbb16(uint16_t a, uint16_t b)
{
    const uint32_t r = static_cast<uint32_t>(a) - b - (cpu.regs.flags & CPU_FLAG_CF);
    cpu_alu_detail::set_arith(cpu_alu_detail::sub_flags<16>(a, b, r));
    return static_cast<uint16_t>(r);
}

// AND, OR, XOR: CF = OF = 0, AF unchanged, SZP from the result.
inline void cpu_alu_logic_flags8(uint8_t r)
{
    cpu.regs.flags = static_cast<uint16_t>(
        (cpu.regs.flags & ~(CPU_FLAGS_ARITH & ~CPU_FLAG_AF)) | cpu_szp8_bits(r));
}

inline void cpu_alu_logic_flags16(uint16_t r)
{
    cpu.regs.flags = static_cast<uint16_t>(
        (cpu.regs.flags & ~(CPU_FLAGS_ARITH & ~CPU_FLAG_AF)) | cpu_szp16_bits(r));
}

inline uint8_t cpu_alu_and8(uint8_t a, uint8_t b)
{
    const uint8_t r = a & b;
    cpu_alu_logic_flags8(r);
    return r;
}

inline uint16_t cpu_alu_and16(uint16_t a, uint16_t b)
{
    const uint16_t r = a & b;
    cpu_alu_logic_flags16(r);
    return r;
}

inline uint8_t cpu_alu_or8(uint8_t a, uint8_t b)
{
    const uint8_t r = a | b;
    cpu_alu_logic_flags8(r);
    return r;
}

inline uint16_t cpu_alu_or16(uint16_t a, uint16_t b)
{
    const uint16_t r = a | b;
    cpu_alu_logic_flags16(r);
    return r;
}

inline uint8_t cpu_alu_xor8(uint8_t a, uint8_t b)
{
    const uint8_t r = a ^ b;
    cpu_alu_logic_flags8(r);
    return r;
}

inline uint16_t cpu_alu_xor16(uint16_t a, uint16_t b)
{
    const uint16_t r = a ^ b;
    cpu_alu_logic_flags16(r);
    return r;
}

// INC and DEC keep CF.
inline uint8_t cpu_alu_inc8(uint8_t a)
{
    const uint8_t r = static_cast<uint8_t>(a + 1);
    uint16_t f = static_cast<uint16_t>(cpu.regs.flags & CPU_FLAG_CF);
    f |= cpu_szp8_bits(r);
    if (a == 0x7F) f |= CPU_FLAG_OF;
    if ((r & 0x0F) == 0) f |= CPU_FLAG_AF;
    cpu_alu_detail::set_arith(f);
    return r;
}

inline uint16_t cpu_alu_inc16(uint16_t a)
{
    const uint16_t r = static_cast<uint16_t>(a + 1);
    uint16_t f = static_cast<uint16_t>(cpu.regs.flags & CPU_FLAG_CF);
    f |= cpu_szp16_bits(r);
    if (a == 0x7FFF) f |= CPU_FLAG_OF;
    if ((r & 0x0F) == 0) f |= CPU_FLAG_AF;
    cpu_alu_detail::set_arith(f);
    return r;
}

inline uint8_t cpu_alu_dec8(uint8_t a)
{
    const uint8_t r = static_cast<uint8_t>(a - 1);
    uint16_t f = static_cast<uint16_t>(cpu.regs.flags & CPU_FLAG_CF);
    f |= cpu_szp8_bits(r);
    if (a == 0x80) f |= CPU_FLAG_OF;
    if ((a & 0x0F) == 0) f |= CPU_FLAG_AF;
    cpu_alu_detail::set_arith(f);
    return r;
}

inline uint16_t cpu_alu_dec16(uint16_t a)
{
    const uint16_t r = static_cast<uint16_t>(a - 1);
    uint16_t f = static_cast<uint16_t>(cpu.regs.flags & CPU_FLAG_CF);
    f |= cpu_szp16_bits(r);
    if (a == 0x8000) f |= CPU_FLAG_OF;
    if ((a & 0x0F) == 0) f |= CPU_FLAG_AF;
    cpu_alu_detail::set_arith(f);
    return r;
}

// The eight two-operand operations in encoding order: ADD OR ADC SBB AND SUB XOR CMP
// (CMP computes as SUB; the caller discards the result).
inline uint8_t cpu_alu_op8(uint32_t op, uint8_t a, uint8_t b)
{
    switch (op & 7) {
    case 0: return cpu_alu_add8(a, b);
    case 1: return cpu_alu_or8(a, b);
    case 2: return cpu_alu_adc8(a, b);
    case 3: return cpu_alu_sbb8(a, b);
    case 4: return cpu_alu_and8(a, b);
    case 6: return cpu_alu_xor8(a, b);
    default: return cpu_alu_sub8(a, b);
    }
}

inline uint16_t cpu_alu_op16(uint32_t op, uint16_t a, uint16_t b)
{
    switch (op & 7) {
    case 0: return cpu_alu_add16(a, b);
    case 1: return cpu_alu_or16(a, b);
    case 2: return cpu_alu_adc16(a, b);
    case 3: return cpu_alu_sbb16(a, b);
    case 4: return cpu_alu_and16(a, b);
    case 6: return cpu_alu_xor16(a, b);
    default: return cpu_alu_sub16(a, b);
    }
}

// Shifts and rotates (cpu_shift.cpp): bit-serial over count steps, count 0 changes nothing.
uint8_t cpu_alu_rol8(uint8_t value, uint8_t count);
uint8_t cpu_alu_ror8(uint8_t value, uint8_t count);
uint8_t cpu_alu_rcl8(uint8_t value, uint8_t count);
uint8_t cpu_alu_rcr8(uint8_t value, uint8_t count);
uint8_t cpu_alu_shl8(uint8_t value, uint8_t count);
uint8_t cpu_alu_shr8(uint8_t value, uint8_t count);
uint8_t cpu_alu_sar8(uint8_t value, uint8_t count);
uint16_t cpu_alu_rol16(uint16_t value, uint8_t count);
uint16_t cpu_alu_ror16(uint16_t value, uint8_t count);
uint16_t cpu_alu_rcl16(uint16_t value, uint8_t count);
uint16_t cpu_alu_rcr16(uint16_t value, uint8_t count);
uint16_t cpu_alu_shl16(uint16_t value, uint8_t count);
uint16_t cpu_alu_shr16(uint16_t value, uint8_t count);
uint16_t cpu_alu_sar16(uint16_t value, uint8_t count);
