// Arithmetic, logic, shifts and rotates, multiply, divide and decimal adjust: flag
// rules, the 8088's bit-serial shifts and division, and their clocks.
#include "tests/pc/cpu/cpu_machine.h"

namespace {

constexpr uint16_t kArith = CPU_FLAG_CF | CPU_FLAG_PF | CPU_FLAG_AF | CPU_FLAG_ZF | CPU_FLAG_SF | CPU_FLAG_OF;

uint8_t al()
{
    return static_cast<uint8_t>(cpu_registers()->ax);
}

TEST_F(CpuTest, CarryInOfAllOnesLeavesTheOperandAndSetsCarry)
{
    code({0x14, 0xFF,    // adc al, 0FFh
          0x1C, 0xFF});  // sbb al, 0FFh
    r.ax = 0x37;
    r.flags |= CPU_FLAG_CF;
    step();
    EXPECT_EQ(al(), 0x37);
    EXPECT_TRUE(r.flags & CPU_FLAG_CF);
    step();
    EXPECT_EQ(al(), 0x37);
    EXPECT_TRUE(r.flags & CPU_FLAG_CF);
}

TEST_F(CpuTest, IncDecKeepCarryAndLogicClearsCarryOverflowKeepsAux)
{
    code({0x40,          // inc ax
          0x48,          // dec ax
          0x20, 0xC0,    // and al, al
          0x08, 0xC0,    // or al, al
          0x30, 0xE4,    // xor ah, ah
          0x84, 0xC0});  // test al, al
    r.ax = 0x7FFF;
    r.flags |= CPU_FLAG_CF;
    step();
    EXPECT_EQ(r.ax, 0x8000);
    EXPECT_EQ(r.flags & kArith, CPU_FLAG_CF | CPU_FLAG_OF | CPU_FLAG_SF | CPU_FLAG_PF | CPU_FLAG_AF);
    step();
    EXPECT_EQ(r.ax, 0x7FFF);
    EXPECT_EQ(r.flags & kArith, CPU_FLAG_CF | CPU_FLAG_OF | CPU_FLAG_PF | CPU_FLAG_AF);
    for (int i = 0; i < 4; ++i) {
        r.flags |= CPU_FLAG_CF | CPU_FLAG_OF | CPU_FLAG_AF;
        step();
        EXPECT_EQ(r.flags & (CPU_FLAG_CF | CPU_FLAG_OF | CPU_FLAG_AF), CPU_FLAG_AF) << i;
    }
}

TEST_F(CpuTest, NegFlags)
{
    code({0xF6, 0xD8, 0xF6, 0xD8, 0xF6, 0xD8});  // neg al x3
    r.ax = 0x00;
    step();
    EXPECT_EQ(al(), 0x00);
    EXPECT_FALSE(r.flags & CPU_FLAG_CF);
    r.ax = 0x80;
    step();
    EXPECT_EQ(al(), 0x80);
    EXPECT_TRUE(r.flags & CPU_FLAG_OF);
    EXPECT_TRUE(r.flags & CPU_FLAG_CF);
    r.ax = 0x01;
    step();
    EXPECT_EQ(al(), 0xFF);
    EXPECT_TRUE(r.flags & CPU_FLAG_CF);
    EXPECT_FALSE(r.flags & CPU_FLAG_OF);
}

struct ShiftCase {
    const char* name;
    uint8_t opcode;
    uint8_t modrm;
    uint16_t value;
    uint8_t cl;
    bool carry_in;
    uint16_t result;
    uint16_t flags_mask;  // flags compared
    uint16_t flags;
};

class Shift : public CpuTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(Shift, ResultAndFlags)
{
    const ShiftCase& c = GetParam();
    code({c.opcode, c.modrm});
    r.ax = c.value;
    r.cx = c.cl;
    r.flags = static_cast<uint16_t>(r.flags | (c.carry_in ? CPU_FLAG_CF : 0) | CPU_FLAG_AF);
    step();
    const uint16_t width_mask = (c.opcode & 1) ? 0xFFFF : 0x00FF;
    EXPECT_EQ(r.ax & width_mask, c.result);
    EXPECT_EQ(r.flags & c.flags_mask, c.flags);
}

constexpr uint16_t kCfOf = CPU_FLAG_CF | CPU_FLAG_OF;

INSTANTIATE_TEST_SUITE_P(
    Cpu, Shift,
    ::testing::Values(
        // shl al, cl with 9 and 8 (no reduction of the count)
        ShiftCase{"ShlByNine", 0xD2, 0xE0, 0xFF, 9, false, 0x00, kCfOf | CPU_FLAG_ZF | CPU_FLAG_AF,
                  CPU_FLAG_ZF | CPU_FLAG_AF},
        ShiftCase{"ShlByEight", 0xD2, 0xE0, 0xFF, 8, false, 0x00, kCfOf | CPU_FLAG_ZF,
                  CPU_FLAG_CF | CPU_FLAG_OF | CPU_FLAG_ZF},
        // shr al: OF only for a count of exactly 1
        ShiftCase{"ShrByTwo", 0xD2, 0xE8, 0x80, 2, false, 0x20, kCfOf, 0},
        ShiftCase{"ShrByOne", 0xD0, 0xE8, 0x80, 0, false, 0x40, kCfOf, CPU_FLAG_OF},
        // rcl al, cl by 9: a full turn through CF
        ShiftCase{"RclByNine", 0xD2, 0xD0, 0xA5, 9, true, 0xA5, CPU_FLAG_CF, CPU_FLAG_CF},
        // count 0 changes nothing, not even flags
        ShiftCase{"CountZero", 0xD2, 0xE0, 0x81, 0, true, 0x81, kArith, CPU_FLAG_CF | CPU_FLAG_AF},
        // reg 6 sets all ones and leaves the flags
        ShiftCase{"AllOnes", 0xD0, 0xF0, 0x12, 0, false, 0xFF, kArith, CPU_FLAG_AF},
        ShiftCase{"AllOnesWord", 0xD3, 0xF0, 0x1234, 3, true, 0xFFFF, kArith, CPU_FLAG_CF | CPU_FLAG_AF},
        // sar keeps the sign
        ShiftCase{"Sar", 0xD1, 0xF8, 0x8001, 0, false, 0xC000, kCfOf | CPU_FLAG_SF, CPU_FLAG_CF | CPU_FLAG_SF},
        // ror: OF from the top two bits of the result
        ShiftCase{"Ror", 0xD0, 0xC8, 0x01, 0, false, 0x80, kCfOf, CPU_FLAG_CF | CPU_FLAG_OF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTest, ShiftClocksCountEveryStep)
{
    // shl al, cl with CL = 0 on a register: the base 8 clocks.
    code({0xD2, 0xE0});
    r.cx = 0;
    EXPECT_EQ(step(), 8u);
    // On memory: 8 + 20 + EA 5; the operand is written back.
    code({0xD2, 0x27});  // shl byte [bx], cl
    r.bx = 0x0040;
    set_mem8(kDataSegment, 0x0040, 0x5C);
    flush_queue();
    EXPECT_EQ(step(), 33u);
    EXPECT_EQ(mem8(kDataSegment, 0x0040), 0x5C);
    // rol ax, cl by 255: 8 + 4 x 255.
    code({0xD3, 0xC0});
    r.cx = 255;
    flush_queue();
    EXPECT_EQ(step(), 1028u);
    // shl byte [bx], 1: 2 + 21 + 5.
    code({0xD0, 0x27});
    flush_queue();
    EXPECT_EQ(step(), 28u);
}

// ---- Multiply and divide ----

class Divide : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        install_handler(0, 0x0600);
    }
    bool divide_error_taken() { return r.cs == kHandlerSegment && r.ip == 0x0600; }
};

TEST_F(Divide, UnsignedByteDivision)
{
    code({0xF6, 0xF3});  // div bl
    r.ax = 100;
    r.bx = 7;
    step();
    EXPECT_EQ(al(), 14);
    EXPECT_EQ(r.ax >> 8, 2);
    EXPECT_TRUE(r.flags & CPU_FLAG_CF);  // bit 7 of the quotient is 0
}

TEST_F(Divide, QuotientTooLargeEntersInterruptZeroWithAxUnchanged)
{
    code({0xF6, 0xF3});  // div bl
    r.ax = 0x0100;
    r.bx = 1;
    step();
    EXPECT_TRUE(divide_error_taken());
    EXPECT_EQ(r.ax, 0x0100);
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 2);  // the next instruction
}

TEST_F(Divide, ByZeroEntersInterruptZeroAfterTheInstruction)
{
    for (uint8_t modrm : {0xF3, 0xFB}) {  // div bl, idiv bl
        r.cs = kCodeSegment;
        r.ip = kCodeOffset;
        r.sp = kStackTop;
        flush_queue();
        code({0xF6, modrm});
        r.ax = 0x1234;
        r.bx = 0;
        step();
        EXPECT_TRUE(divide_error_taken()) << int(modrm);
        EXPECT_EQ(r.ax, 0x1234);
        EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 2);
    }
}

TEST_F(Divide, SignedByteDivision)
{
    struct Case {
        uint16_t ax;
        uint8_t divisor;
        bool error;
        uint16_t result;
    };
    const Case cases[] = {
        {0xFFF9, 2, false, 0xFFFD},     // -7 / 2 = -3 remainder -1
        {0xFF80, 1, true, 0},           // -128 does not fit
        {0xFF80, 0xFF, true, 0},        // nor 128
        {0x0007, 0xFE, false, 0x01FD},  // 7 / -2 = -3 remainder 1
    };
    for (const Case& c : cases) {
        r.cs = kCodeSegment;
        r.ip = kCodeOffset;
        r.sp = kStackTop;
        flush_queue();
        code({0xF6, 0xFB});  // idiv bl
        r.ax = c.ax;
        r.bx = c.divisor;
        step();
        EXPECT_EQ(divide_error_taken(), c.error) << std::hex << c.ax << " / " << int(c.divisor);
        if (!c.error) {
            EXPECT_EQ(r.ax, c.result) << std::hex << c.ax << " / " << int(c.divisor);
        }
    }
}

TEST_F(Divide, WordDivisionAndClocks)
{
    code({0xF7, 0xF3});  // div bx
    r.dx = 0x0001;
    r.ax = 0x0000;
    r.bx = 0x0010;
    // 144 clocks, no base clocks on top.
    EXPECT_EQ(step(), 144u);
    EXPECT_EQ(r.ax, 0x1000);
    EXPECT_EQ(r.dx, 0);
    code({0xF7, 0xFB});  // idiv bx
    r.dx = 0xFFFF;
    r.ax = 0xFFF0;  // -16
    r.bx = 3;
    flush_queue();
    EXPECT_EQ(step(), 165u);
    EXPECT_EQ(r.ax, 0xFFFB);  // -5
    EXPECT_EQ(r.dx, 0xFFFF);  // -1
}

TEST_F(Divide, AamByZeroEntersInterruptZeroWithZeroFlags)
{
    code({0xD4, 0x00});  // aam 0
    r.ax = 0x1234;
    r.flags |= CPU_FLAG_SF | CPU_FLAG_CF;
    step();
    EXPECT_TRUE(divide_error_taken());
    EXPECT_EQ(r.ax, 0x1234);
    const uint16_t pushed = mem16(r.ss, static_cast<uint16_t>(r.sp + 4));
    EXPECT_EQ(pushed & kArith, CPU_FLAG_ZF | CPU_FLAG_PF);
}

TEST_F(CpuTest, AsciiAndDecimalAdjust)
{
    code({0xD5, 0x00,  // aad 0
          0xD4, 0x0A,  // aam
          0x27});      // daa
    r.ax = 0x0937;
    step();
    EXPECT_EQ(r.ax, 0x0037);
    r.ax = 0x0041;  // 65
    step();
    EXPECT_EQ(r.ax, 0x0605);
    r.ax = 0x009A;
    r.flags &= static_cast<uint16_t>(~(CPU_FLAG_AF | CPU_FLAG_CF));
    step();
    EXPECT_EQ(al(), 0x00);
    EXPECT_EQ(r.flags & (CPU_FLAG_AF | CPU_FLAG_CF | CPU_FLAG_ZF), CPU_FLAG_AF | CPU_FLAG_CF | CPU_FLAG_ZF);
}

TEST_F(CpuTest, MultiplyFlagsComeFromTheProduct)
{
    code({0xF6, 0xE3,    // mul bl
          0xF6, 0xEB});  // imul bl
    r.ax = 0x0010;
    r.bx = 0x0010;
    step();
    EXPECT_EQ(r.ax, 0x0100);
    EXPECT_EQ(r.flags & (kArith & ~CPU_FLAG_AF), CPU_FLAG_CF | CPU_FLAG_OF | CPU_FLAG_PF);
    r.ax = 0x00FF;  // -1
    r.bx = 0x0005;
    step();
    EXPECT_EQ(r.ax, 0xFFFB);
    EXPECT_FALSE(r.flags & CPU_FLAG_CF);  // AH is AL's sign extension
}

}  // namespace
