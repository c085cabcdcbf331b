// ALU operations of the 8088: each takes its operands, returns the result and sets the
// flags eagerly (FLAGS always holds the flags of the last flag-setting operation).
#pragma once

#include "pc/cpu/cpu_internal.h"

#include <cstdint>

namespace cpu_alu_detail {

inline void set_arith(uint16_t bits)
{
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~CPU_FLAGS_ARITH) | bits);
}

// ADD, ADC, SUB and SBB of byte or word operands (T), with carry_in (CF) taken only by
// ADC and SBB: the result, and CF PF AF ZF SF OF in bits. On an x86 host the host's own
// instruction computes them: its low flag byte (LAHF) has the 8088's layout, and SETO
// gives OF.
enum class Arith : uint8_t { Add, Adc, Sub, Sbb };

#if defined(__x86_64__) || defined(__i386__)
template <Arith Op, class T>
inline T arith(T a, T b, uint32_t carry_in, uint16_t& bits)
{
    uint16_t ax;
    uint8_t overflow;
    if constexpr (sizeof(T) == 1) {
        if constexpr (Op == Arith::Add) {
            asm("addb %b[b], %b[a]\n\tlahf\n\tseto %[o]"
                : [a] "+q"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "q"(b)
                : "cc");
        } else if constexpr (Op == Arith::Adc) {
            asm("btl $0, %k[c]\n\tadcb %b[b], %b[a]\n\tlahf\n\tseto %[o]"
                : [a] "+q"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "q"(b), [c] "r"(carry_in)
                : "cc");
        } else if constexpr (Op == Arith::Sub) {
            asm("subb %b[b], %b[a]\n\tlahf\n\tseto %[o]"
                : [a] "+q"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "q"(b)
                : "cc");
        } else {
            asm("btl $0, %k[c]\n\tsbbb %b[b], %b[a]\n\tlahf\n\tseto %[o]"
                : [a] "+q"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "q"(b), [c] "r"(carry_in)
                : "cc");
        }
    } else {
        if constexpr (Op == Arith::Add) {
            asm("addw %w[b], %w[a]\n\tlahf\n\tseto %[o]"
                : [a] "+r"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "r"(b)
                : "cc");
        } else if constexpr (Op == Arith::Adc) {
            asm("btl $0, %k[c]\n\tadcw %w[b], %w[a]\n\tlahf\n\tseto %[o]"
                : [a] "+r"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "r"(b), [c] "r"(carry_in)
                : "cc");
        } else if constexpr (Op == Arith::Sub) {
            asm("subw %w[b], %w[a]\n\tlahf\n\tseto %[o]"
                : [a] "+r"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "r"(b)
                : "cc");
        } else {
            asm("btl $0, %k[c]\n\tsbbw %w[b], %w[a]\n\tlahf\n\tseto %[o]"
                : [a] "+r"(a), "=&a"(ax), [o] "=q"(overflow)
                : [b] "r"(b), [c] "r"(carry_in)
                : "cc");
        }
    }
    constexpr uint16_t kLowFlags = CPU_FLAG_CF | CPU_FLAG_PF | CPU_FLAG_AF | CPU_FLAG_ZF | CPU_FLAG_SF;
    bits = static_cast<uint16_t>(((ax >> 8) & kLowFlags) | (static_cast<uint16_t>(overflow) << 11));
    return a;
}
#else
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

template <Arith Op, class T>
inline T arith(T a, T b, uint32_t carry_in, uint16_t& bits)
{
    constexpr int kBits = 8 * sizeof(T);
    const uint32_t carry = (Op == Arith::Adc || Op == Arith::Sbb) ? (carry_in & 1) : 0;
    if constexpr (Op == Arith::Add || Op == Arith::Adc) {
        const uint32_t r = static_cast<uint32_t>(a) + b + carry;
        bits = add_flags<kBits>(a, b, r);
        return static_cast<T>(r);
    } else {
        const uint32_t r = static_cast<uint32_t>(a) - b - carry;
        bits = sub_flags<kBits>(a, b, r);
        return static_cast<T>(r);
    }
}
#endif

template <Arith Op, class T>
inline T arith_set(T a, T b)
{
    uint16_t bits;
    const T r = arith<Op>(a, b, cpu.regs.flags, bits);
    set_arith(bits);
    return r;
}

// INC and DEC: the flags of adding or subtracting 1, but CF stays.
template <Arith Op, class T>
inline T step_set(T a)
{
    uint16_t bits;
    const T r = arith<Op>(a, T{1}, 0, bits);
    set_arith(static_cast<uint16_t>((bits & ~CPU_FLAG_CF) | (cpu.regs.flags & CPU_FLAG_CF)));
    return r;
}

}  // namespace cpu_alu_detail

inline uint8_t cpu_alu_add8(uint8_t a, uint8_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Add>(a, b);
}

inline uint16_t cpu_alu_add16(uint16_t a, uint16_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Add>(a, b);
}

inline uint8_t cpu_alu_adc8(uint8_t a, uint8_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Adc>(a, b);
}

inline uint16_t cpu_alu_adc16(uint16_t a, uint16_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Adc>(a, b);
}

inline uint8_t cpu_alu_sub8(uint8_t a, uint8_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Sub>(a, b);
}

inline uint16_t cpu_alu_sub16(uint16_t a, uint16_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Sub>(a, b);
}

inline uint8_t cpu_alu_sbb8(uint8_t a, uint8_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Sbb>(a, b);
}

inline uint16_t cpu_alu_sbb16(uint16_t a, uint16_t b)
{
    return cpu_alu_detail::arith_set<cpu_alu_detail::Arith::Sbb>(a, b);
}

// AND, OR, XOR: CF = OF = 0, AF unchanged, SZP from the result.
inline void cpu_alu_logic_flags8(uint8_t r)
{
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAGS_ARITH & ~CPU_FLAG_AF)) | cpu_szp8_bits(r));
}

inline void cpu_alu_logic_flags16(uint16_t r)
{
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAGS_ARITH & ~CPU_FLAG_AF)) | cpu_szp16_bits(r));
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

inline uint8_t cpu_alu_inc8(uint8_t a)
{
    return cpu_alu_detail::step_set<cpu_alu_detail::Arith::Add>(a);
}

inline uint16_t cpu_alu_inc16(uint16_t a)
{
    return cpu_alu_detail::step_set<cpu_alu_detail::Arith::Add>(a);
}

inline uint8_t cpu_alu_dec8(uint8_t a)
{
    return cpu_alu_detail::step_set<cpu_alu_detail::Arith::Sub>(a);
}

inline uint16_t cpu_alu_dec16(uint16_t a)
{
    return cpu_alu_detail::step_set<cpu_alu_detail::Arith::Sub>(a);
}

// INC and DEC of the ModRM operand (FE and FF with reg 0 and 1), inline so that the
// group handlers run them without a call.
inline void cpu_op_inc_rm8(const CpuOperands& op)
{
    cpu_modify_rm8(cpu_mem_extra_inc_dec, cpu_alu_inc8, op);
}

inline void cpu_op_dec_rm8(const CpuOperands& op)
{
    cpu_modify_rm8(cpu_mem_extra_inc_dec, cpu_alu_dec8, op);
}

inline void cpu_op_inc_rm16(const CpuOperands& op)
{
    cpu_modify_rm16(cpu_mem_extra_inc_dec, cpu_alu_inc16, op);
}

inline void cpu_op_dec_rm16(const CpuOperands& op)
{
    cpu_modify_rm16(cpu_mem_extra_inc_dec, cpu_alu_dec16, op);
}

// The eight two-operand operations in encoding order: ADD OR ADC SBB AND SUB XOR CMP
// (CMP computes as SUB; the caller discards the result).
inline uint8_t cpu_alu_op8(uint32_t op, uint8_t a, uint8_t b)
{
    switch (op & 7) {
    case 0:
        return cpu_alu_add8(a, b);
    case 1:
        return cpu_alu_or8(a, b);
    case 2:
        return cpu_alu_adc8(a, b);
    case 3:
        return cpu_alu_sbb8(a, b);
    case 4:
        return cpu_alu_and8(a, b);
    case 6:
        return cpu_alu_xor8(a, b);
    default:
        return cpu_alu_sub8(a, b);
    }
}

inline uint16_t cpu_alu_op16(uint32_t op, uint16_t a, uint16_t b)
{
    switch (op & 7) {
    case 0:
        return cpu_alu_add16(a, b);
    case 1:
        return cpu_alu_or16(a, b);
    case 2:
        return cpu_alu_adc16(a, b);
    case 3:
        return cpu_alu_sbb16(a, b);
    case 4:
        return cpu_alu_and16(a, b);
    case 6:
        return cpu_alu_xor16(a, b);
    default:
        return cpu_alu_sub16(a, b);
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
