// Control transfer and processor control: jump and loop clocks, aliases, returns,
// interrupt instructions, and how the run loop interleaves steps, timers and interrupts.
#include "tests/pc/cpu/cpu_machine.h"

namespace {

struct JumpCase {
    const char* name;
    uint8_t opcode;
    uint16_t cx;
    uint16_t flags;
    bool taken;
    uint32_t clocks;
    uint16_t cx_after;
};

class ShortJump : public CpuTest, public ::testing::WithParamInterface<JumpCase> {};

// The displacement 10h counts from the end of the two-byte instruction, so a taken jump lands at 2
// + 10h = 12h past the start.
TEST_P(ShortJump, ClocksAndTarget)
{
    const JumpCase& c = GetParam();
    code({c.opcode, 0x10});
    r.cx = c.cx;
    r.flags |= c.flags;
    EXPECT_EQ(step(), c.clocks);
    EXPECT_EQ(r.ip, c.taken ? kCodeOffset + 0x12 : kCodeOffset + 2);
    EXPECT_EQ(r.cx, c.cx_after);
    if (c.taken) {
        EXPECT_EQ(queue_length(), 0u);
    }
}

// The LOOP forms lower CX before they test it, so 0 becomes FFFFh and jumps while 1 becomes 0 and
// falls through. LOOPZ and LOOPNZ also test ZF, which is why their untaken cases end with CX at 1.
INSTANTIATE_TEST_SUITE_P(Cpu, ShortJump,
                         ::testing::Values(JumpCase{"JzTaken", 0x74, 7, CPU_FLAG_ZF, true, 16, 7},
                                           JumpCase{"JzNotTaken", 0x74, 7, 0, false, 4, 7},
                                           JumpCase{"AliasOfJz", 0x64, 7, CPU_FLAG_ZF, true, 16, 7},
                                           JumpCase{"JcxzTaken", 0xE3, 0, 0, true, 18, 0},
                                           JumpCase{"JcxzNotTaken", 0xE3, 1, 0, false, 6, 1},
                                           JumpCase{"LoopFromZeroWraps", 0xE2, 0, 0, true, 17, 0xFFFF},
                                           JumpCase{"LoopEnds", 0xE2, 1, 0, false, 5, 0},
                                           JumpCase{"LoopzTaken", 0xE1, 2, CPU_FLAG_ZF, true, 18, 1},
                                           JumpCase{"LoopzNotTaken", 0xE1, 2, 0, false, 6, 1},
                                           JumpCase{"LoopnzTaken", 0xE0, 2, 0, true, 19, 1},
                                           JumpCase{"LoopnzNotTaken", 0xE0, 2, CPU_FLAG_ZF, false, 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTest, JumpShortToItself)
{
    // Displacement FEh is -2, which cancels the length of the instruction.
    code({0xEB, 0xFE});
    step();
    step();
    EXPECT_EQ(r.ip, kCodeOffset);
}

TEST_F(CpuTest, ReturnAliasesAndFarTransfers)
{
    code({0x9A, 0x00, 0x02, 0x00, 0x50});         // call 5000:0200
    code_at(0x5000, 0x0200, {0xC8, 0x02, 0x00});  // retf 2 (alias C8)
    // The far call pushes 4 bytes and RETF 2 drops 6, so SP starts 2 lower to end at kStackTop.
    r.sp = static_cast<uint16_t>(r.sp - 2);
    step();
    EXPECT_EQ(r.cs, 0x5000);
    EXPECT_EQ(r.ip, 0x0200);
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 5);
    EXPECT_EQ(mem16(r.ss, r.sp + 2), kCodeSegment);
    step();
    EXPECT_EQ(r.cs, kCodeSegment);
    EXPECT_EQ(r.ip, kCodeOffset + 5);
    EXPECT_EQ(r.sp, kStackTop);

    // code() writes at the current CS:IP, here 5 bytes in: 5 + 3 + 100h gives the target 108h. RET
    // 4 drops 6 bytes against the 2 pushed, leaving SP 4 above kStackTop.
    code({0xE8, 0x00, 0x01});                                // call +100h
    code_at(r.cs, kCodeOffset + 0x108, {0xC0, 0x04, 0x00});  // ret 4 (alias C0)
    step();
    EXPECT_EQ(r.ip, kCodeOffset + 0x108);
    step();
    EXPECT_EQ(r.ip, kCodeOffset + 8);
    EXPECT_EQ(r.sp, kStackTop + 4);
}

TEST_F(CpuTest, IndirectCallThroughSpUsesSpBeforeThePush)
{
    code({0xFF, 0xD4});  // call sp
    r.sp = 0x0080;
    step();
    EXPECT_EQ(r.ip, 0x0080);
    EXPECT_EQ(r.sp, 0x007E);
    EXPECT_EQ(mem16(r.ss, 0x007E), kCodeOffset + 2);
}

TEST_F(CpuTest, FarIndirectFormsReadOffsetThenSegment)
{
    set_mem16(kDataSegment, 0x0030, 0x0444);
    set_mem16(kDataSegment, 0x0032, 0x6000);
    code({0xFF, 0x2E, 0x30, 0x00});  // jmp far [0030h]
    step();
    EXPECT_EQ(r.cs, 0x6000);
    EXPECT_EQ(r.ip, 0x0444);
    // FE with reg 3 runs the far call of FF.
    r.ds = kDataSegment;
    // The call starts at 6000:0444 and jumps to that same address, so only the pushed return
    // address, 0444h + 4, shows that it ran.
    code({0xFE, 0x1E, 0x30, 0x00});  // call far [0030h] (FE /3)
    step();
    EXPECT_EQ(r.cs, 0x6000);
    EXPECT_EQ(r.ip, 0x0444);
    EXPECT_EQ(mem16(r.ss, r.sp), 0x0448);
    EXPECT_EQ(mem16(r.ss, r.sp + 2), 0x6000);
}

TEST_F(CpuTest, IntoAndIret)
{
    install_handler(4, 0x0700);
    code({0xCE, 0xCE});
    EXPECT_EQ(step(), 4u);
    EXPECT_EQ(r.ip, kCodeOffset + 1);
    r.flags |= CPU_FLAG_OF;
    flush_queue();
    EXPECT_EQ(step(), 73u);
    EXPECT_EQ(r.ip, 0x0700);
    // IRET with a zero FLAGS image on the stack.
    set_mem16(r.ss, static_cast<uint16_t>(r.sp + 4), 0x0000);
    step();
    // Bits 1 and 12 to 15 stay set whatever is popped, so the zero image reads back as F002h.
    EXPECT_EQ(r.flags, 0xF002);
    EXPECT_EQ(r.ip, kCodeOffset + 2);
}

TEST_F(CpuTest, SoftwareInterruptsEnterTheirVectors)
{
    install_handler(3, 0x0710);
    install_handler(0x21, 0x0720);
    code({0xCC, 0xCD, 0x21});
    step();
    EXPECT_EQ(r.ip, 0x0710);
    step();  // IRET
    step();
    EXPECT_EQ(r.ip, 0x0720);
    // INT3 is one byte and INT 21h two, so the second entry returns to offset 1 + 2 = 3.
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 3);
}

// ---- The run loop ----

// Raises the fake controller's vector every time its timer falls due.
struct IrqTimer : Device {
    FakePic* pic = nullptr;
    int32_t vector = 0x08;
};

IrqTimer* add_irq_timer(FakePic* pic, uint32_t period_us)
{
    IrqTimer* timer = bus_new<IrqTimer>();
    timer->pic = pic;
    static const DeviceOps timer_ops = {
        .timer =
            [](Device* device, int32_t, uint32_t) {
                auto* self = static_cast<IrqTimer*>(device);
                // This assigns rather than counts, so a second firing before the acknowledge
                // leaves one request waiting.
                self->pic->pending = self->vector;
            },
    };
    timer->ops = &timer_ops;
    bus_register(timer, "irq-timer");
    bus_add_timer(timer, period_us);
    return timer;
}

TEST_F(CpuTest, RunOfOneCycleRunsExactlyOneStep)
{
    code({0x90, 0x90});
    EXPECT_EQ(cpu_run(0), 0u);
    EXPECT_EQ(r.ip, kCodeOffset);
    // A budget is met by whole steps: the NOP takes 3 clocks, so a run of 1 returns 3.
    EXPECT_EQ(cpu_run(1), 3u);
    EXPECT_EQ(r.ip, kCodeOffset + 1);
}

TEST_F(CpuTest, InterruptRaisedByATimerIsTakenAtTheEndOfTheNextStep)
{
    install_handler(0x08, 0x0300);
    add_irq_timer(pic, 0);  // fires after every step
    r.flags |= CPU_FLAG_IF;
    code({0x90, 0x90, 0x90});
    // The timer ticks after the first NOP, too late for that step's interrupt check. The second
    // NOP runs and the request is taken at its end, so the third NOP is the return address.
    cpu_run(1);
    EXPECT_EQ(r.cs, kCodeSegment);
    EXPECT_EQ(pic->pending, 0x08);
    cpu_run(1);
    EXPECT_EQ(r.cs, kHandlerSegment);
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 2);
}

// An idle loop: STI; HLT; JMP back to the HLT; the handler is a bare IRET.
class IdleLoop : public CpuTest {
protected:
    void build()
    {
        install_handler(0x08, 0x0300);
        add_irq_timer(pic, 1000);
        // Displacement FDh is -3: from the end of the jump at 4 it goes back to the HLT at 1, so
        // STI runs once and IRET restores IF.
        code({0xFB, 0xF4, 0xEB, 0xFD});
    }
};

// Halted time may pass in long steps; the interrupts arrive at the same clocks as when
// the processor waits clock by clock.
TEST_F(IdleLoop, LongHaltedStepsWakeAtTheSameClocksAsSingleClockSteps)
{
    build();
    uint64_t single_clock_acks[3] = {};
    cpu_set_idle_limit(1);
    while (pic->acknowledged < 3) {
        const int before = pic->acknowledged;
        bus_tick_timers(cpu_step());
        if (pic->acknowledged != before) {
            single_clock_acks[before] = pic->last_ack_clock;
        }
    }

    TearDown();
    SetUp();
    build();
    uint64_t run_acks[3] = {};
    uint64_t total = 0;
    int runs = 0;
    while (pic->acknowledged < 3) {
        const int before = pic->acknowledged;
        total += cpu_run(700);  // budgets that end between timer events
        ++runs;
        // The budget is far shorter than the timer's 1000 microseconds, about 4773 clocks, so a
        // run sees at most one acknowledge and before is its index.
        if (pic->acknowledged != before) {
            run_acks[before] = pic->last_ack_clock;
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run_acks[i], single_clock_acks[i]) << i;
    }
    EXPECT_EQ(total, bus_clock_count());
    // Three periods are about 14,320 clocks, or 21 runs of 700. Runs that returned early while
    // halted would need more.
    EXPECT_LT(runs, 30);
}

TEST_F(IdleLoop, HaltedRunEndsExactlyOnItsBudget)
{
    code({0xF4});  // hlt with interrupts off: halted for good
    cpu_run(1);
    ASSERT_TRUE(cpu_halted());
    // A halted processor has no instruction to finish, so the run stops on the budget itself.
    EXPECT_EQ(cpu_run(50000), 50000u);
    EXPECT_EQ(cpu_run(1), 1u);
}

}  // namespace
