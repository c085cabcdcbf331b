// Shift and rotate operations and the D0-D3 group. The 8088 shifts bit by bit, one
// step per count (the count is never reduced), so each operation loops count times.
#include "pc/cpu/cpu_alu.h"
#include "pc/cpu/cpu_decode.h"

namespace {

// Values travel right-aligned in a uint32_t. For 8 bits mask is 0xFF and msb 0x80, for 16 bits
// 0xFFFF and 0x8000. The right-going operations do not mask, so a value must arrive with no bits
// above its width.
template <int Bits>
struct Width {
    static constexpr uint32_t mask = (1u << Bits) - 1;
    static constexpr uint32_t msb = 1u << (Bits - 1);
};

// Sets CF and OF only.
void set_cf_of(bool cf, bool of)
{
    // Clearing both bits first lets a false argument clear its flag; the other flags pass through
    // untouched.
    uint16_t f = static_cast<uint16_t>(cpu.regs.flags & ~(CPU_FLAG_CF | CPU_FLAG_OF));
    if (cf)
        f |= CPU_FLAG_CF;
    if (of)
        f |= CPU_FLAG_OF;
    cpu.regs.flags = f;
}

// Sets CF, OF and SF, ZF, PF from the result; AF stays.
template <int Bits>
void set_shift_flags(uint32_t result, bool cf, bool of)
{
    set_cf_of(cf, of);
    if (Bits == 8) {
        cpu_set_szp8(result);
    } else {
        cpu_set_szp16(result);
    }
}

// Each step moves the top bit into both CF and bit 0. For 8 bits, 0x81 by 1 gives 0x03 with CF
// set, and OF set because the new top bit is 0.
template <int Bits>
uint32_t rol(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    // A zero count must leave before the flag update, or CF and OF would be overwritten although
    // nothing moved.
    if (count == 0)
        return value;
    bool cf = false;
    for (uint32_t i = 0; i < count; ++i) {
        cf = (value & W::msb) != 0;
        value = ((value << 1) | (cf ? 1u : 0u)) & W::mask;
    }
    // OF is the result's top bit XOR CF, taken once after the last step, whatever the count.
    set_cf_of(cf, ((value & W::msb) != 0) != cf);
    return value;
}

template <int Bits>
uint32_t ror(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    if (count == 0)
        return value;
    bool cf = false;
    for (uint32_t i = 0; i < count; ++i) {
        cf = (value & 1) != 0;
        value = (value >> 1) | (cf ? W::msb : 0u);
    }
    // OF is the XOR of the result's two top bits; the & 1 drops the extra bit left by the shorter
    // shift. 0x01 by 1 gives 0x80, so CF and OF are both set.
    set_cf_of(cf, ((value >> (Bits - 1)) ^ (value >> (Bits - 2))) & 1);
    return value;
}

// CF takes part as an extra bit, so the rotation is 9 or 17 bits long: an 8-bit value and CF both
// return to their start after 9 steps.
template <int Bits>
uint32_t rcl(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    if (count == 0)
        return value;
    bool cf = cpu_flag(CPU_FLAG_CF);
    for (uint32_t i = 0; i < count; ++i) {
        // The outgoing bit is held apart because the old carry still has to enter at the bottom.
        const bool out = (value & W::msb) != 0;
        value = ((value << 1) | (cf ? 1u : 0u)) & W::mask;
        cf = out;
    }
    set_cf_of(cf, ((value & W::msb) != 0) != cf);
    return value;
}

template <int Bits>
uint32_t rcr(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    if (count == 0)
        return value;
    bool cf = cpu_flag(CPU_FLAG_CF);
    for (uint32_t i = 0; i < count; ++i) {
        const bool out = (value & 1) != 0;
        value = (value >> 1) | (cf ? W::msb : 0u);
        cf = out;
    }
    // After a single step the top bit is the old CF and the one below it the old top bit, so OF
    // tells whether those two differed.
    set_cf_of(cf, ((value >> (Bits - 1)) ^ (value >> (Bits - 2))) & 1);
    return value;
}

// Counts past the width are valid: an 8-bit shift by 8 leaves 0 with CF holding the original bit
// 0, and by 9 leaves CF clear as well.
template <int Bits>
uint32_t shl(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    if (count == 0)
        return value;
    bool cf = false;
    for (uint32_t i = 0; i < count; ++i) {
        cf = (value & W::msb) != 0;
        value = (value << 1) & W::mask;
    }
    set_shift_flags<Bits>(value, cf, ((value & W::msb) != 0) != cf);
    return value;
}

template <int Bits>
uint32_t shr(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    if (count == 0)
        return value;
    // Read before the loop, which shifts the original top bit away. With a larger count the two
    // top bits of the result are both 0, so OF is clear.
    const bool of = count == 1 && (value & W::msb) != 0;
    bool cf = false;
    for (uint32_t i = 0; i < count; ++i) {
        cf = (value & 1) != 0;
        value >>= 1;
    }
    set_shift_flags<Bits>(value, cf, of);
    return value;
}

template <int Bits>
uint32_t sar(uint32_t value, uint8_t count)
{
    using W = Width<Bits>;
    if (count == 0)
        return value;
    bool cf = false;
    for (uint32_t i = 0; i < count; ++i) {
        cf = (value & 1) != 0;
        // The old top bit is put back at each step, so 0x84 becomes 0xC2. Once the count reaches
        // the width, the result and CF consist of sign bits only.
        value = (value >> 1) | (value & W::msb);
    }
    // The two top bits are equal after any step, hence OF is clear.
    set_shift_flags<Bits>(value, cf, false);
    return value;
}

// reg 6: any non-zero count sets every bit; no flag changes.
template <int Bits>
uint32_t set_all_ones(uint32_t value, uint8_t count)
{
    return count == 0 ? value : Width<Bits>::mask;
}

template <int Bits>
uint32_t shift_by_reg(uint32_t reg, uint32_t value, uint8_t count)
{
    // With the mask, only 7 reaches the default.
    switch (reg & 7) {
    case 0:
        return rol<Bits>(value, count);
    case 1:
        return ror<Bits>(value, count);
    case 2:
        return rcl<Bits>(value, count);
    case 3:
        return rcr<Bits>(value, count);
    case 4:
        return shl<Bits>(value, count);
    case 5:
        return shr<Bits>(value, count);
    case 6:
        return set_all_ones<Bits>(value, count);
    default:
        return sar<Bits>(value, count);
    }
}

// D2/D3 (by CL) pay for each step of the count; D0/D1 shift by 1.
template <bool ByCl>
void add_shift_clocks(const CpuOperands& op)
{
    // A zero count adds no per-step clocks, but the memory extra is still requested.
    if constexpr (ByCl) {
        cpu.clocks += cpu_shift_clocks_per_bit * op.shift_count;
        cpu_add_memory_extra(cpu_mem_extra_shift_by_cl, op);
    } else {
        cpu_add_memory_extra(cpu_mem_extra_shift_by_1, op);
    }
}

template <bool ByCl>
uint8_t shift_count(const CpuOperands& op)
{
    // The by-1 forms ignore op.shift_count.
    return ByCl ? op.shift_count : 1;
}

}  // namespace

uint8_t cpu_alu_rol8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(rol<8>(v, n));
}
uint8_t cpu_alu_ror8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(ror<8>(v, n));
}
uint8_t cpu_alu_rcl8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(rcl<8>(v, n));
}
uint8_t cpu_alu_rcr8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(rcr<8>(v, n));
}
uint8_t cpu_alu_shl8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(shl<8>(v, n));
}
uint8_t cpu_alu_shr8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(shr<8>(v, n));
}
uint8_t cpu_alu_sar8(uint8_t v, uint8_t n)
{
    return static_cast<uint8_t>(sar<8>(v, n));
}
uint16_t cpu_alu_rol16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(rol<16>(v, n));
}
uint16_t cpu_alu_ror16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(ror<16>(v, n));
}
uint16_t cpu_alu_rcl16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(rcl<16>(v, n));
}
uint16_t cpu_alu_rcr16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(rcr<16>(v, n));
}
uint16_t cpu_alu_shl16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(shl<16>(v, n));
}
uint16_t cpu_alu_shr16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(shr<16>(v, n));
}
uint16_t cpu_alu_sar16(uint16_t v, uint8_t n)
{
    return static_cast<uint16_t>(sar<16>(v, n));
}

namespace {

template <bool ByCl>
void cpu_shift_group8(const CpuOperands& op)
{
    // The operation runs inside the callback, so the flags are set there from the operand's value.
    cpu_modify_rm8(
        0, [&op](uint8_t value) { return static_cast<uint8_t>(shift_by_reg<8>(op.reg, value, shift_count<ByCl>(op))); },
        op);
    add_shift_clocks<ByCl>(op);
}

template <bool ByCl>
void cpu_shift_group16(const CpuOperands& op)
{
    cpu_modify_rm16(
        0,
        [&op](uint16_t value) { return static_cast<uint16_t>(shift_by_reg<16>(op.reg, value, shift_count<ByCl>(op))); },
        op);
    add_shift_clocks<ByCl>(op);
}

// Opcode bit 0 selects the width and bit 1 the count's source. The ShiftCl form must stay paired
// with the true handlers, which read op.shift_count.
constexpr CpuOpcodeRange kOpcodes[] = {
    {0xD0, 0xD0, cpu_instruction<CpuForm::Shift1, cpu_shift_group8<false>>},
    {0xD1, 0xD1, cpu_instruction<CpuForm::Shift1, cpu_shift_group16<false>>},
    {0xD2, 0xD2, cpu_instruction<CpuForm::ShiftCl, cpu_shift_group8<true>>},
    {0xD3, 0xD3, cpu_instruction<CpuForm::ShiftCl, cpu_shift_group16<true>>},
};

}  // namespace

// The span refers to a table with static lifetime, so callers may keep it.
std::span<const CpuOpcodeRange> cpu_shift_opcodes()
{
    return kOpcodes;
}
