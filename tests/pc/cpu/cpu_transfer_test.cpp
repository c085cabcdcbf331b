// Data transfer, stack, port and string instructions, including the 8088's own
// behaviour for PUSH SP, POP SP, segment register numbers 4-7 and FLAGS images.
#include "tests/pc/cpu/cpu_machine.h"

namespace {

TEST_F(CpuTest, PushAndPopOfSp)
{
    r.sp = 0x0100;
    code({0x54,          // push sp
          0x5C,          // pop sp
          0xFF, 0xF4});  // push sp (FF /6)
    step();
    EXPECT_EQ(r.sp, 0x00FE);
    EXPECT_EQ(mem16(r.ss, 0x00FE), 0x00FE);
    set_mem16(r.ss, 0x00FE, 0x1234);
    step();
    EXPECT_EQ(r.sp, 0x1234);
    step();
    EXPECT_EQ(r.sp, 0x1232);
    EXPECT_EQ(mem16(r.ss, 0x1232), 0x1232);
}

TEST_F(CpuTest, SegmentRegisterNumbersFourToSevenAliasTheFirstFour)
{
    r.ax = 0x7777;
    code({0x8E, 0xF8,    // mov ds, ax   (reg 7)
          0x8C, 0xE3});  // mov bx, es   (reg 4)
    step();
    EXPECT_EQ(r.ds, 0x7777);
    step();
    EXPECT_EQ(r.bx, kExtraSegment);
}

TEST_F(CpuTest, FlagsImagesAreNormalised)
{
    r.sp = static_cast<uint16_t>(r.sp - 2);
    set_mem16(r.ss, r.sp, 0x0000);
    code({0x9D,        // popf
          0x9C,        // pushf
          0xB4, 0xFF,  // mov ah, 0FFh
          0x9E,        // sahf
          0x9F});      // lahf
    step();
    EXPECT_EQ(r.flags, 0xF002);
    r.flags = 0x0C3F;  // bits 3 and 5 set, fixed bits clear
    step();
    EXPECT_EQ(mem16(r.ss, r.sp), 0xFC17);
    step();
    step();
    EXPECT_EQ(r.flags & 0x00FF, 0x00D7);
    EXPECT_EQ(r.flags & 0xF000, 0xF000);
    r.ax = 0;
    step();
    EXPECT_EQ(r.ax >> 8, 0xD7);
}

TEST_F(CpuTest, XlatWrapsWithinTheDataSegment)
{
    set_mem8(kDataSegment, 0x0001, 0x42);
    code({0xD7});
    r.bx = 0xFFFF;
    r.ax = 0x0002;
    step();
    EXPECT_EQ(r.ax & 0xFF, 0x42);
}

TEST_F(CpuTest, SalcAndConversions)
{
    code({0xD6, 0x98, 0x99});  // salc; cbw; cwd
    r.flags |= CPU_FLAG_CF;
    const uint16_t flags = r.flags;
    step();
    EXPECT_EQ(r.ax & 0xFF, 0xFF);
    EXPECT_EQ(r.flags, flags);
    step();
    EXPECT_EQ(r.ax, 0xFFFF);
    step();
    EXPECT_EQ(r.dx, 0xFFFF);
}

TEST_F(CpuTest, PortWordsUseTheNextPortAndCostNoBusClocks)
{
    code({0xE5, 0xFF,  // in ax, 0FFh
          0xEF});      // out dx, ax
    EXPECT_EQ(step(), 14u);
    EXPECT_EQ(port_reads, (std::vector<uint16_t>{0x00FF, 0x0100}));
    EXPECT_EQ(r.ax, 0x00FF);
    r.dx = 0x00F0;
    r.ax = 0xBBAA;
    flush_queue();
    EXPECT_EQ(step(), 12u);
    EXPECT_EQ(port_writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x00F0, 0xAA}, {0x00F1, 0xBB}}));
}

// A device that serves a request during OUT: it changes registers and adds clocks.
struct BusyDevice : Device {};

TEST_F(CpuTest, DeviceWorkDuringOutChangesRegistersAndLengthensTheInstruction)
{
    BusyDevice* busy = bus_new<BusyDevice>();
    static const DeviceOps busy_ops = {
        .io_write =
            [](Device*, uint16_t, uint8_t) {
                CpuRegisters* regs = cpu_registers();
                regs->dx = 0x00F8;
                regs->ax = 0x5500 | (regs->ax & 0xFF);
                cpu_add_clocks(1000);
            },
    };
    busy->ops = &busy_ops;
    bus_register(busy, "busy");
    bus_map_io(busy, 0x00B0, 0x00B0);
    code({0xEF});  // out dx, ax
    r.dx = 0x00B0;
    r.ax = 0x1122;
    EXPECT_EQ(step(), 1012u);
    // AH and DX were read again after the first byte went out.
    EXPECT_EQ(port_writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x00F9, 0x55}}));
}

TEST_F(CpuTest, PopToMemoryWritesThePoppedWord)
{
    r.sp = static_cast<uint16_t>(r.sp - 2);
    set_mem16(r.ss, r.sp, 0xCAFE);
    r.bp = 0x0040;
    code({0x8F, 0x46, 0x00});  // pop word [bp+0]  (SS)
    step();
    EXPECT_EQ(mem16(r.ss, 0x0040), 0xCAFE);
    EXPECT_EQ(r.sp, kStackTop);
}

TEST_F(CpuTest, LdsAndLesLoadAFarPointer)
{
    set_mem16(kDataSegment, 0x0050, 0x1234);
    set_mem16(kDataSegment, 0x0052, 0x5678);
    code({0xC5, 0x36, 0x50, 0x00,    // lds si, [0050h]
          0xC4, 0x3E, 0x50, 0x00});  // les di, [0050h]  (now DS = 5678h)
    step();
    EXPECT_EQ(r.si, 0x1234);
    EXPECT_EQ(r.ds, 0x5678);
    set_mem16(0x5678, 0x0050, 0xAAAA);
    set_mem16(0x5678, 0x0052, 0xBBBB);
    step();
    EXPECT_EQ(r.di, 0xAAAA);
    EXPECT_EQ(r.es, 0xBBBB);
}

// ---- String instructions ----

TEST_F(CpuTest, RepStosbStoresCountBytesOverCountPlusOneSteps)
{
    code({0xF3, 0xAA});  // rep stosb
    r.cx = 4;
    r.di = 0x0010;
    r.ax = 0x00EE;
    int steps = 0;
    do {
        step();
        ++steps;
    } while (cpu_repeat_active());
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.di, 0x0014);
    for (uint16_t i = 0x10; i < 0x14; ++i) {
        EXPECT_EQ(mem8(kExtraSegment, i), 0xEE);
    }
    EXPECT_NE(mem8(kExtraSegment, 0x14), 0xEE);
}

TEST_F(CpuTest, RepeCmpsbStopsAfterTheFirstDifference)
{
    code_at(kDataSegment, 0x0000, {'a', 'b', 'c', 'd'});
    code_at(kExtraSegment, 0x0000, {'a', 'b', 'x', 'd'});
    code({0xF3, 0xA6});  // repe cmpsb
    r.cx = 4;
    r.si = 0;
    r.di = 0;
    run_instruction();
    EXPECT_EQ(r.cx, 1);
    EXPECT_EQ(r.si, 3);
    EXPECT_EQ(r.di, 3);
    EXPECT_FALSE(r.flags & CPU_FLAG_ZF);
    EXPECT_TRUE(r.flags & CPU_FLAG_CF);  // source minus destination: 'c' - 'x' borrows
    EXPECT_TRUE(r.flags & CPU_FLAG_SF);
}

TEST_F(CpuTest, RepneScasbStopsOnTheMatch)
{
    code_at(kExtraSegment, 0x0000, {'h', 'e', 'l', 'l', 'o'});
    code({0xF2, 0xAE});  // repne scasb
    r.ax = 'l';
    r.cx = 5;
    r.di = 0;
    run_instruction();
    EXPECT_EQ(r.di, 3);
    EXPECT_EQ(r.cx, 2);
    EXPECT_TRUE(r.flags & CPU_FLAG_ZF);
}

TEST_F(CpuTest, RepneMovsbCopiesLikeRepMovsb)
{
    code_at(kDataSegment, 0x0000, {0, 0, 0});  // equal bytes would stop a compare
    code({0xF2, 0xA4});                        // repne movsb
    r.cx = 3;
    r.si = 0;
    r.di = 0x20;
    run_instruction();
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.di, 0x23);
}

TEST_F(CpuTest, MovswWrapsDestinationAndSourceOverridesOnly)
{
    set_mem16(kCodeSegment, 0x0000, 0xBEEF);
    code({0x2E, 0xA5});  // cs: movsw
    r.si = 0x0000;
    r.di = 0xFFFF;
    step();
    EXPECT_EQ(mem8(kExtraSegment, 0xFFFF), 0xEF);
    EXPECT_EQ(mem8(kExtraSegment, 0x0000), 0xBE);
    EXPECT_EQ(r.di, 0x0001);
    EXPECT_EQ(r.si, 0x0002);
}

TEST_F(CpuTest, DirectionFlagWalksBackwards)
{
    set_mem16(kDataSegment, 0x0010, 0x1357);
    code({0xFD,    // std
          0xAD,    // lodsw
          0xAB});  // stosw
    r.si = 0x0010;
    r.di = 0x0030;
    step();
    step();
    EXPECT_EQ(r.ax, 0x1357);
    EXPECT_EQ(r.si, 0x000E);
    step();
    EXPECT_EQ(mem16(kExtraSegment, 0x0030), 0x1357);
    EXPECT_EQ(r.di, 0x002E);
}

TEST_F(CpuTest, StringElementClocksRepeatPerIteration)
{
    code({0xF3, 0xA5});  // rep movsw
    r.cx = 2;
    // First element: 26 execution clocks against 4 fetch + 8 transfer bus clocks.
    EXPECT_EQ(step(), 26u);
    EXPECT_EQ(step(), 26u);
    EXPECT_EQ(step(), 1u);
}

}  // namespace
