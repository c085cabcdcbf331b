// Multiply, divide and the decimal and ASCII adjustments.
//
// Division runs the 8088's restoring algorithm bit by bit: one SUB per quotient bit
// sets the flags, the quotient is built complemented, and a quotient that does not fit
// raises interrupt 0. The flags it leaves behind are those of that last subtraction.
#include "pc/cpu/cpu_alu.h"
#include "pc/cpu/cpu_decode.h"

namespace {

constexpr uint8_t kDivideErrorVector = 0;

// The division loop on an 8- or 16-bit width. r: the partial remainder (the dividend's
// high half), q: the dividend's low half. Enters with the borrow k of the first compare
// already 1. Leaves q as the complemented quotient shifted once more, r the remainder.
// The flags are those of the last SUB of the loop; as each SUB only sets flags that the
// next one replaces, only the last one is computed.
template <int Bits>
void divide_loop(uint32_t& r, uint32_t& q, uint32_t v)
{
    constexpr uint32_t mask = (1u << Bits) - 1;
    constexpr uint32_t top = 1u << (Bits - 1);
    uint32_t k = 1;
    bool compared = false;
    uint32_t last_compared = 0;
    for (int i = 0; i < Bits; ++i) {
        const uint32_t b = (q & top) ? 1 : 0;
        q = ((q << 1) | k) & mask;
        const uint32_t t = ((r << 1) | b) & mask;
        if (r & top) {
            k = 0;
            r = (t - v) & mask;
        } else {
            compared = true;
            last_compared = t;
            k = t < v ? 1 : 0;  // the borrow of SUB(t, v)
            r = k ? t : t - v;
        }
    }
    if (compared) {
        if (Bits == 8) {
            cpu_alu_sub8(static_cast<uint8_t>(last_compared), static_cast<uint8_t>(v));
        } else {
            cpu_alu_sub16(static_cast<uint16_t>(last_compared), static_cast<uint16_t>(v));
        }
    }
    q = ((q << 1) | k) & mask;
}

// SUB(high, divisor) as the compare that decides whether the quotient fits.
template <int Bits>
bool quotient_fits(uint32_t high, uint32_t divisor)
{
    if (Bits == 8) {
        cpu_alu_sub8(static_cast<uint8_t>(high), static_cast<uint8_t>(divisor));
    } else {
        cpu_alu_sub16(static_cast<uint16_t>(high), static_cast<uint16_t>(divisor));
    }
    return cpu_flag(CPU_FLAG_CF);
}

void divide_error(uint32_t clocks)
{
    cpu.clocks += clocks;
    cpu_interrupt(kDivideErrorVector);
}

// Unsigned division of high:low by v; false on a divide error (already entered).
template <int Bits>
bool unsigned_divide(uint32_t high, uint32_t low, uint32_t v, uint32_t clocks, uint32_t& quotient, uint32_t& remainder)
{
    constexpr uint32_t mask = (1u << Bits) - 1;
    constexpr uint32_t top = 1u << (Bits - 1);
    if (!quotient_fits<Bits>(high, v)) {
        divide_error(clocks);
        return false;
    }
    uint32_t r = high;
    uint32_t q = low;
    divide_loop<Bits>(r, q, v);
    cpu_set_flag(CPU_FLAG_CF, (q & top) != 0);
    cpu.clocks += clocks;
    quotient = ~q & mask;
    remainder = r;
    return true;
}

// Signed division of high:low by v; false on a divide error (already entered).
template <int Bits>
bool signed_divide(uint32_t high, uint32_t low, uint32_t v, uint32_t clocks, uint32_t& quotient, uint32_t& remainder)
{
    constexpr uint32_t mask = (1u << Bits) - 1;
    constexpr uint32_t top = 1u << (Bits - 1);
    const bool dividend_negative = (high & top) != 0;
    const bool divisor_negative = (v & top) != 0;
    if (dividend_negative) {
        const uint32_t negated_low = (0u - low) & mask;
        high = (low == 0 ? (0u - high) : ~high) & mask;
        low = negated_low;
    }
    const uint32_t magnitude = divisor_negative ? ((0u - v) & mask) : v;
    const bool quotient_negative = dividend_negative != divisor_negative;
    if (!quotient_fits<Bits>(high, magnitude)) {
        divide_error(clocks);
        return false;
    }
    uint32_t r = high;
    uint32_t q = low;
    divide_loop<Bits>(r, q, magnitude);
    cpu_set_flag(CPU_FLAG_CF, (q & top) != 0);
    if ((q & top) == 0) {
        // The magnitude needs the top bit: it does not fit a signed result.
        divide_error(clocks);
        return false;
    }
    uint32_t result = quotient_negative ? (q + 1) & mask : ~q & mask;
    const uint32_t rest = dividend_negative ? (0u - r) & mask : r;
    cpu_set_flag(CPU_FLAG_CF | CPU_FLAG_OF, false);
    if (cpu.negate_quotient) {
        result = (0u - result) & mask;
    }
    cpu.clocks += clocks;
    quotient = result;
    remainder = rest;
    return true;
}

void set_multiply_flags(bool overflow)
{
    cpu_set_flag(CPU_FLAG_CF | CPU_FLAG_OF, overflow);
    // SF from bit 15 of AX, ZF from AX, PF from AL.
    cpu.regs.flags = static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_PF)) |
                                           cpu_szp16_bits(cpu.regs.ax));
}

}  // namespace

void cpu_op_mul8()
{
    const uint32_t product = static_cast<uint32_t>(cpu.regs.ax & 0xFF) * cpu_read_rm8();
    cpu.regs.ax = static_cast<uint16_t>(product);
    set_multiply_flags((cpu.regs.ax >> 8) != 0);
}

void cpu_op_imul8()
{
    const int32_t product = static_cast<int8_t>(cpu.regs.ax & 0xFF) * static_cast<int8_t>(cpu_read_rm8());
    cpu.regs.ax = static_cast<uint16_t>(product);
    const uint8_t sign_extension = (cpu.regs.ax & 0x80) ? 0xFF : 0x00;
    set_multiply_flags((cpu.regs.ax >> 8) != sign_extension);
}

void cpu_op_mul16()
{
    const uint32_t product = static_cast<uint32_t>(cpu.regs.ax) * cpu_read_rm16();
    cpu.regs.ax = static_cast<uint16_t>(product);
    cpu.regs.dx = static_cast<uint16_t>(product >> 16);
    set_multiply_flags(cpu.regs.dx != 0);
}

void cpu_op_imul16()
{
    const int32_t product = static_cast<int16_t>(cpu.regs.ax) * static_cast<int16_t>(cpu_read_rm16());
    cpu.regs.ax = static_cast<uint16_t>(product);
    cpu.regs.dx = static_cast<uint16_t>(static_cast<uint32_t>(product) >> 16);
    const uint16_t sign_extension = (cpu.regs.ax & 0x8000) ? 0xFFFF : 0x0000;
    set_multiply_flags(cpu.regs.dx != sign_extension);
}

void cpu_op_div8()
{
    const uint8_t divisor = cpu_read_rm8();
    uint32_t quotient = 0;
    uint32_t remainder = 0;
    if (unsigned_divide<8>(cpu.regs.ax >> 8, cpu.regs.ax & 0xFF, divisor, cpu_div8_clocks, quotient, remainder)) {
        cpu.regs.ax = static_cast<uint16_t>(quotient | (remainder << 8));
    }
}

void cpu_op_idiv8()
{
    const uint8_t divisor = cpu_read_rm8();
    uint32_t quotient = 0;
    uint32_t remainder = 0;
    if (signed_divide<8>(cpu.regs.ax >> 8, cpu.regs.ax & 0xFF, divisor, cpu_idiv8_clocks, quotient, remainder)) {
        cpu.regs.ax = static_cast<uint16_t>(quotient | (remainder << 8));
    }
}

void cpu_op_div16()
{
    const uint16_t divisor = cpu_read_rm16();
    uint32_t quotient = 0;
    uint32_t remainder = 0;
    if (unsigned_divide<16>(cpu.regs.dx, cpu.regs.ax, divisor, cpu_div16_clocks, quotient, remainder)) {
        cpu.regs.ax = static_cast<uint16_t>(quotient);
        cpu.regs.dx = static_cast<uint16_t>(remainder);
    }
}

void cpu_op_idiv16()
{
    const uint16_t divisor = cpu_read_rm16();
    uint32_t quotient = 0;
    uint32_t remainder = 0;
    if (signed_divide<16>(cpu.regs.dx, cpu.regs.ax, divisor, cpu_idiv16_clocks, quotient, remainder)) {
        cpu.regs.ax = static_cast<uint16_t>(quotient);
        cpu.regs.dx = static_cast<uint16_t>(remainder);
    }
}

namespace {

void cpu_op_daa()
{
    const uint8_t a = static_cast<uint8_t>(cpu.regs.ax);
    const bool af = cpu_flag(CPU_FLAG_AF);
    const bool cf = cpu_flag(CPU_FLAG_CF);
    uint8_t al = a;
    bool new_af = false;
    if ((a & 0x0F) > 9 || af) {
        al = static_cast<uint8_t>(a + 6);
        new_af = true;
    }
    bool new_cf = false;
    if (a > (af ? 0x9F : 0x99) || cf) {
        al = static_cast<uint8_t>(al + 0x60);
        new_cf = true;
    }
    cpu.regs.ax = static_cast<uint16_t>((cpu.regs.ax & 0xFF00) | al);
    cpu_set_flag(CPU_FLAG_AF, new_af);
    cpu_set_flag(CPU_FLAG_CF, new_cf);
    cpu_set_szp8(al);
}

void cpu_op_das()
{
    const uint8_t a = static_cast<uint8_t>(cpu.regs.ax);
    const bool af = cpu_flag(CPU_FLAG_AF);
    const bool cf = cpu_flag(CPU_FLAG_CF);
    uint8_t al = a;
    bool new_af = false;
    if ((a & 0x0F) > 9 || af) {
        al = static_cast<uint8_t>(a - 6);
        new_af = true;
    }
    bool new_cf = false;
    if (a > (af ? 0x9F : 0x99) || cf) {
        al = static_cast<uint8_t>(al - 0x60);
        new_cf = true;
    }
    cpu.regs.ax = static_cast<uint16_t>((cpu.regs.ax & 0xFF00) | al);
    cpu_set_flag(CPU_FLAG_AF, new_af);
    cpu_set_flag(CPU_FLAG_CF, new_cf);
    cpu_set_szp8(al);
}

void cpu_op_aaa()
{
    const uint8_t a = static_cast<uint8_t>(cpu.regs.ax);
    uint8_t ah = static_cast<uint8_t>(cpu.regs.ax >> 8);
    uint8_t al;
    const bool adjust = (a & 0x0F) > 9 || cpu_flag(CPU_FLAG_AF);
    if (adjust) {
        ah = static_cast<uint8_t>(ah + 1);
        al = static_cast<uint8_t>((a + 6) & 0x0F);
    } else {
        al = a & 0x0F;
    }
    cpu_set_flag(CPU_FLAG_AF | CPU_FLAG_CF, adjust);
    cpu.regs.ax = static_cast<uint16_t>((ah << 8) | al);
}

void cpu_op_aas()
{
    const uint8_t a = static_cast<uint8_t>(cpu.regs.ax);
    uint8_t ah = static_cast<uint8_t>(cpu.regs.ax >> 8);
    uint8_t al;
    const bool adjust = (a & 0x0F) > 9 || cpu_flag(CPU_FLAG_AF);
    if (adjust) {
        ah = static_cast<uint8_t>(ah - 1);
        al = static_cast<uint8_t>((a - 6) & 0x0F);
    } else {
        al = a & 0x0F;
    }
    cpu_set_flag(CPU_FLAG_AF | CPU_FLAG_CF, adjust);
    cpu.regs.ax = static_cast<uint16_t>((ah << 8) | al);
}

void cpu_op_aam(const CpuOperands& op)
{
    const uint8_t a = static_cast<uint8_t>(cpu.regs.ax);
    const uint8_t base = op.imm8;
    cpu_set_flag(CPU_FLAG_OF | CPU_FLAG_AF | CPU_FLAG_CF, false);
    if (base == 0) {
        cpu_set_flag(CPU_FLAG_SF, false);
        cpu_set_flag(CPU_FLAG_ZF | CPU_FLAG_PF, true);
        cpu_interrupt(kDivideErrorVector);
        return;
    }
    const uint8_t al = static_cast<uint8_t>(a % base);
    cpu.regs.ax = static_cast<uint16_t>(((a / base) << 8) | al);
    cpu_set_szp8(al);
}

void cpu_op_aad(const CpuOperands& op)
{
    const uint8_t a = static_cast<uint8_t>(cpu.regs.ax);
    const uint8_t ah = static_cast<uint8_t>(cpu.regs.ax >> 8);
    const uint8_t al = static_cast<uint8_t>(ah * op.imm8 + a);
    cpu.regs.ax = al;
    cpu_set_szp8(al);
}

constexpr CpuOpcodeRange kOpcodes[] = {
    {0x27, 0x27, cpu_instruction<CpuForm::None, cpu_op_daa>}, {0x2F, 0x2F, cpu_instruction<CpuForm::None, cpu_op_das>},
    {0x37, 0x37, cpu_instruction<CpuForm::None, cpu_op_aaa>}, {0x3F, 0x3F, cpu_instruction<CpuForm::None, cpu_op_aas>},
    {0xD4, 0xD4, cpu_instruction<CpuForm::Imm8, cpu_op_aam>}, {0xD5, 0xD5, cpu_instruction<CpuForm::Imm8, cpu_op_aad>},
};

}  // namespace

// MUL, IMUL, DIV and IDIV are members of the F6 and F7 groups (cpu_decode.cpp).
std::span<const CpuOpcodeRange> cpu_muldiv_opcodes()
{
    return kOpcodes;
}
