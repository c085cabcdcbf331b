// Processor core: clocks and the prefetch queue, address wrap-around, repeated string
// instructions with interrupts, the interrupt shadow, the single-step trap, HLT and
// prefix runs.
#include "tests/pc/cpu/cpu_machine.h"

#include "pc/cpu/cpu_decode.h"
#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>

namespace {

// ---- The opcode table ----

TEST(CpuOpcodeTable, EveryByteHasAHandlerThePrefixesAreMarkedAndAliasesShareTheirs)
{
    const std::vector<int> prefixes = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF1, 0xF2, 0xF3};
    for (int op = 0; op < 256; ++op) {
        const bool prefix = std::find(prefixes.begin(), prefixes.end(), op) != prefixes.end();
        EXPECT_NE(cpu_opcode_table[op].handler, nullptr) << std::hex << op;
        EXPECT_EQ(cpu_opcode_table[op].prefix != 0, prefix) << std::hex << op;
    }
    for (int op = 0x60; op <= 0x6F; ++op) {
        EXPECT_EQ(cpu_opcode_table[op].handler, cpu_opcode_table[op + 0x10].handler);
        EXPECT_EQ(cpu_opcode_table[op].opcode, op + 0x10);
        EXPECT_EQ(cpu_opcode_table[op].base_clocks, 4);
    }
    for (auto [alias, target] : {std::pair{0xC0, 0xC2}, {0xC1, 0xC3}, {0xC8, 0xCA}, {0xC9, 0xCB}}) {
        EXPECT_EQ(cpu_opcode_table[alias].handler, cpu_opcode_table[target].handler);
        EXPECT_EQ(cpu_opcode_table[alias].base_clocks, cpu_base_clocks[target]);
    }
    EXPECT_EQ(cpu_opcode_table[0x82].handler, cpu_opcode_table[0x80].handler);
}

// ---- Clocks and the prefetch queue ----

TEST_F(CpuTest, MemoryOperandFromAnEmptyQueueCostsItsExecutionClocksAndFillsTheQueue)
{
    r.bx = 0x0200;
    r.si = 0x0004;
    set_mem16(kDataSegment, 0x0214, 0xBEEF);
    code({0x8B, 0x40, 0x10,  // mov ax, [bx+si+10h]
          0x01, 0xD8,        // add ax, bx
          0x90, 0x90});
    // 6 bus clocks of instruction bytes, 4 of operand; 7 + 4 (EA) + 10 + 2 execution.
    EXPECT_EQ(step(), 23u);
    EXPECT_EQ(r.ax, 0xBEEF);
    EXPECT_EQ(queue_length(), 4u);
    // Both bytes queued: 3 clocks, and the idle time refills one byte.
    EXPECT_EQ(step(), 3u);
    EXPECT_EQ(r.ax, 0xBEEF + 0x0200);
    EXPECT_EQ(queue_length(), 3u);
}

TEST_F(CpuTest, AfterAJumpTheNextInstructionComesFromMemory)
{
    code({0xEB, 0x00,          // jmp short +0
          0xB8, 0x34, 0x12,    // mov ax, 1234h
          0xB8, 0x78, 0x56});  // mov ax, 5678h
    // 15 clocks; the queue is emptied.
    EXPECT_EQ(step(), 15u);
    EXPECT_EQ(queue_length(), 0u);
    // Three instruction bytes from memory: 6 bus clocks against 4 execution clocks.
    EXPECT_EQ(step(), 6u);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(queue_length(), 0u);  // no idle time left to prefetch
}

// The queued bytes keep the values they had when fetched, whether the program runs
// step by step or inside one run of the machine layer.
class QueuedBytes : public CpuTest, public ::testing::WithParamInterface<bool> {
protected:
    // Runs until the processor halts (every program ends in HLT with IF = 0).
    void run_to_halt()
    {
        if (GetParam()) {
            cpu_run(5000);
        } else {
            for (int i = 0; i < 100 && !cpu_halted(); ++i) {
                step();
            }
        }
        ASSERT_TRUE(cpu_halted());
    }
};

TEST_P(QueuedBytes, HideAWriteUntilAJumpRefetchesThem)
{
    r.ds = r.cs;
    r.bx = kCodeOffset + 5;
    r.si = 0;
    set_mem16(r.ds, static_cast<uint16_t>(r.bx + 0x10), 0x0040);
    code({0x8B, 0x40, 0x10,  // +0 mov ax, [bx+si+10h]   ; queues +3..+6
          0x88, 0x07,        // +3 mov [bx], al          ; writes 40h (INC AX) over +5
          0x48,              // +5 dec ax                ; already queued: runs as DEC once
          0xA8, 0x01,        // +6 test al, 1
          0x75, 0xFB,        // +8 jnz +5                ; refetched: now INC
          0xF4});            // +A hlt
    run_to_halt();
    // DEC (3Fh, odd), then INC from memory (40h, even). Had the write been seen at
    // once: INC, INC (42h).
    EXPECT_EQ(r.ax, 0x0040);
}

TEST_P(QueuedBytes, SurviveAPortWriteThatChangesMemory)
{
    auto* patcher = bus_new<Device>();
    static const DeviceOps patcher_ops = {
        .io_write =
            [](Device*, uint16_t, uint8_t value) {
                const CpuRegisters* regs = cpu_registers();
                bus_mem_write((static_cast<uint32_t>(regs->cs) << 4) + regs->ip, value);  // over the next byte
            },
    };
    patcher->ops = &patcher_ops;
    bus_register(patcher, "patcher");
    bus_map_io(patcher, 0x00B0, 0x00B0);
    r.bx = 0x0300;
    r.si = 0;
    set_mem16(kDataSegment, 0x0310, 0x0040);
    r.dx = 0x00B0;
    code({0x8B, 0x40, 0x10,  // mov ax, [bx+si+10h]   ; AX = 40h, queues the next four bytes
          0xEE,              // out dx, al            ; the device writes 40h over the DEC
          0x48,              // dec ax                ; queued: still DEC
          0xF4});
    run_to_halt();
    EXPECT_EQ(mem8(r.cs, kCodeOffset + 4), 0x40);
    EXPECT_EQ(r.ax, 0x003F);
}

TEST_P(QueuedBytes, PopCsKeepsTheBytesQueuedFromTheOldCodeSegment)
{
    constexpr uint16_t new_cs = 0x5000;
    r.bx = 0x0300;
    r.si = 0;
    set_mem16(kDataSegment, 0x0310, 0x0000);
    r.sp = static_cast<uint16_t>(r.sp - 2);
    set_mem16(r.ss, r.sp, new_cs);
    code({0x8B, 0x40, 0x10,  // mov ax, [bx+si+10h]: queues +3..+6
          0x0F,              // pop cs
          0x40, 0x40, 0x40, 0x40, 0x40, 0xF4});
    code_at(new_cs, kCodeOffset + 4, {0x48, 0x48, 0x48, 0x48, 0x48, 0xF4});
    run_to_halt();
    EXPECT_EQ(r.cs, new_cs);
    // Three INC AX queued from the old segment, then DEC AX from the new one.
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(r.ip, kCodeOffset + 10);
}

INSTANTIATE_TEST_SUITE_P(Cpu, QueuedBytes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InOneRun" : "StepByStep"; });

// Instruction bytes come straight from host memory only within one page and one
// segment: an instruction that reaches past either must take its next byte from where
// the bus puts it, however it was reached (here by a run of NOPs).
struct CrossingCase {
    const char* name;
    uint16_t cs;
    uint16_t mov_ip;        // MOV AX, 1234h (B8 34 12) starts here; HLT follows
    uint32_t foreign_page;  // linear page mapped apart from RAM (0 = none)
};

void PrintTo(const CrossingCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrossingInstruction : public CpuTest, public ::testing::WithParamInterface<std::tuple<CrossingCase, bool>> {};

TEST_P(CrossingInstruction, TakesItsLastBytesFromTheNextPageOrTheSegmentStart)
{
    const auto& [c, one_run] = GetParam();
    static uint8_t foreign[4096];
    std::fill(std::begin(foreign), std::end(foreign), uint8_t{0x90});
    RamDevice* ram = static_cast<RamDevice*>(bus_device_at(0));
    r.cs = c.cs;
    r.ip = static_cast<uint16_t>(c.mov_ip - 8);
    const std::vector<uint8_t> program = {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xB8, 0x34, 0x12, 0xF4};
    for (size_t i = 0; i < program.size(); ++i) {
        const uint16_t offset = static_cast<uint16_t>(r.ip + i);
        const uint32_t linear = ((static_cast<uint32_t>(c.cs) << 4) + offset) & BUS_ADDRESS_MASK;
        ram->memory[linear] = program[i];
        if (c.foreign_page != 0 && (linear & ~0xFFFu) == c.foreign_page) {
            foreign[linear & 0xFFF] = program[i];
            ram->memory[linear] = 0x99;  // hidden behind the foreign page
        }
    }
    // What lies right after the segment's last byte in linear memory is no code.
    const uint32_t past_segment = ((static_cast<uint32_t>(c.cs) << 4) + 0x10000) & BUS_ADDRESS_MASK;
    std::fill(ram->memory + past_segment, ram->memory + past_segment + 4, uint8_t{0x99});
    if (c.foreign_page != 0) {
        auto* other = bus_new<Device>();
        bus_register(other, "foreign page");
        bus_map_mem_direct(other, c.foreign_page, c.foreign_page + 0xFFF, foreign, foreign);
    }
    if (one_run) {
        cpu_run(500);
    } else {
        for (int i = 0; i < 20 && !cpu_halted(); ++i) {
            step();
        }
    }
    ASSERT_TRUE(cpu_halted());
    EXPECT_EQ(r.ax, 0x1234);
}

INSTANTIATE_TEST_SUITE_P(Cpu, CrossingInstruction,
                         ::testing::Combine(::testing::Values(CrossingCase{"PageEnd", 0x1FF0, 0x00FE, 0x20000},
                                                              CrossingCase{"SegmentEndMidPage", 0x1008, 0xFFFE, 0}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "InOneRun" : "StepByStep");
                         });

// The machine layer runs the processor in short runs; between them the host may
// change memory and registers.
TEST_F(CpuTest, QueuedBytesKeepTheirValuesAcrossRuns)
{
    r.bx = 0x0300;
    r.si = 0;
    set_mem16(kDataSegment, 0x0310, 0x0040);
    code({0x8B, 0x40, 0x10,  // mov ax, [bx+si+10h]   ; 23 clocks, queues the next four bytes
          0x48,              // dec ax
          0xF4});
    cpu_run(1);
    ASSERT_EQ(r.ip, kCodeOffset + 3);
    set_mem8(r.cs, kCodeOffset + 3, 0x40);  // INC AX over the queued DEC
    cpu_run(100);
    ASSERT_TRUE(cpu_halted());
    EXPECT_EQ(r.ax, 0x003F);
}

TEST_F(CpuTest, ARunStartsWhereTheHostMovedCsOrIp)
{
    struct Move {
        const char* name;
        uint16_t cs;
        uint16_t ip;
    };
    for (const Move& move : {Move{"ip", kCodeSegment, 0x0200}, Move{"cs", 0x1010, kCodeOffset}}) {
        SCOPED_TRACE(move.name);
        cpu_reset();
        r.cs = kCodeSegment;
        r.ip = kCodeOffset;
        r.ax = 0;
        code(std::vector<uint8_t>(16, 0x90));
        code_at(kCodeSegment, kCodeOffset + 16, {0xB8, 0x78, 0x56, 0xF4});  // mov ax, 5678h; hlt
        code_at(move.cs, move.ip, {0xB8, 0x34, 0x12, 0xF4});                // mov ax, 1234h; hlt
        cpu_run(10);                                                        // a few NOPs
        ASSERT_FALSE(cpu_halted());
        r.cs = move.cs;
        r.ip = move.ip;
        flush_queue();
        cpu_run(200);
        ASSERT_TRUE(cpu_halted());
        EXPECT_EQ(r.ax, 0x1234);
    }
}

TEST_F(CpuTest, MovToCsDoesNotFlushTheQueue)
{
    r.bx = 0x0300;
    r.si = 0;
    set_mem16(kDataSegment, 0x0310, 0x6000);
    code({0x8B, 0x40, 0x10,  // mov ax, [bx+si+10h]: queues the next four bytes
          0x8E, 0xC8,        // mov cs, ax
          0x40, 0x40});
    step();
    step();
    EXPECT_EQ(r.cs, 0x6000);
    // Two old bytes stay queued and the idle clock fetched one from the new segment.
    EXPECT_EQ(queue_length(), 3u);
    step();
    EXPECT_EQ(r.ax, 0x6001);
}

TEST_F(CpuTest, EscDecodesItsOperandAndTouchesNothing)
{
    r.bx = 0x0020;
    set_mem8(kDataSegment, 0x0020, 0x77);
    code({0xD8, 0x07});  // esc [bx]
    // 2 + 5 (EA) execution clocks against 4 bus clocks of instruction bytes.
    EXPECT_EQ(step(), 7u);
    EXPECT_EQ(r.ip, kCodeOffset + 2);
    EXPECT_EQ(mem8(kDataSegment, 0x0020), 0x77);
}

// ---- Wrap-around ----

TEST_F(CpuTest, WordAtOffsetFFFFWrapsWithinTheSegment)
{
    set_mem8(kDataSegment, 0xFFFF, 0x34);
    set_mem8(kDataSegment, 0x0000, 0x12);
    set_mem8(kDataSegment + 0x1000, 0x0000, 0x00);
    code({0xA1, 0xFF, 0xFF,    // mov ax, [0FFFFh]
          0xA3, 0xFF, 0xFF});  // mov [0FFFFh], ax
    step();
    EXPECT_EQ(r.ax, 0x1234);
    r.ax = 0xABCD;
    step();
    EXPECT_EQ(mem8(kDataSegment, 0xFFFF), 0xCD);
    EXPECT_EQ(mem8(kDataSegment, 0x0000), 0xAB);
    EXPECT_EQ(mem8(kDataSegment + 0x1000, 0x0000), 0x00);  // not past the segment
}

TEST_F(CpuTest, LinearAddressesWrapAtOneMegabyte)
{
    bus_mem_write(0x00000, 0x5A);
    r.ds = 0xFFFF;
    code({0xA0, 0x10, 0x00});  // mov al, [0010h]  ; FFFF:0010 = linear 0
    step();
    EXPECT_EQ(r.ax & 0xFF, 0x5A);
}

TEST_F(CpuTest, InstructionBytesWrapAtTheEndOfTheCodeSegment)
{
    r.ip = 0xFFFF;
    code_at(r.cs, 0xFFFF, {0xB8});
    code_at(r.cs, 0x0000, {0x34, 0x12});
    step();
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(r.ip, 0x0002);
}

TEST_F(CpuTest, MemoryFormsWithARegisterOperandUseOffsetZero)
{
    r.bx = 0x4444;
    set_mem16(r.ss, 0x0000, 0x1111);  // rm 3 (BP+DI) names the stack segment
    set_mem16(r.ss, 0x0002, 0x2222);
    code({0x8D, 0xC3,    // lea ax, (mod 3)
          0xC4, 0xCB});  // les cx, (mod 3, rm 3)
    step();
    EXPECT_EQ(r.ax, 0);
    step();
    EXPECT_EQ(r.cx, 0x1111);
    EXPECT_EQ(r.es, 0x2222);
}

// ---- Repeated string instructions ----

TEST_F(CpuTest, RepMovsbTakesOneStepPerElementAndAFinalStep)
{
    r.cx = 3;
    r.si = 0x0010;
    r.di = 0x0020;
    code_at(kDataSegment, 0x0010, {0xA1, 0xA2, 0xA3});
    code({0xF3, 0xA4});  // rep movsb
    for (uint16_t left : {2, 1, 0}) {
        step();
        EXPECT_EQ(r.cx, left);
        EXPECT_TRUE(cpu_repeat_active());
        EXPECT_EQ(r.ip, kCodeOffset + 2);
    }
    flush_queue();
    EXPECT_EQ(step(), 1u);
    EXPECT_FALSE(cpu_repeat_active());
    EXPECT_EQ(mem8(kExtraSegment, 0x0020), 0xA1);
    EXPECT_EQ(mem8(kExtraSegment, 0x0022), 0xA3);
    EXPECT_EQ(r.si, 0x0013);
    EXPECT_EQ(r.di, 0x0023);
}

TEST_F(CpuTest, RepWithCxZeroIsOneStepThatMovesNothing)
{
    r.cx = 0;
    r.si = 0x0010;
    r.di = 0x0020;
    set_mem8(kDataSegment, 0x0010, 0x99);
    code({0xF3, 0xA4});
    // One clock of execution, but the two fetched bytes cost 4 bus clocks.
    EXPECT_EQ(step(), 4u);
    EXPECT_FALSE(cpu_repeat_active());
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.si, 0x0010);
    EXPECT_EQ(r.ip, kCodeOffset + 2);
    EXPECT_NE(mem8(kExtraSegment, 0x0020), 0x99);
}

TEST_F(CpuTest, InterruptBetweenIterationsRestartsAtTheFirstPrefix)
{
    install_handler(0x20, 0x0200);
    r.flags |= CPU_FLAG_IF;
    r.cx = 5;
    r.si = 0x0000;
    r.di = 0x0100;
    code_at(kExtraSegment, 0x0000, {1, 2, 3, 4, 5});
    code({0x26, 0xF3, 0xA4});  // es: rep movsb
    step();
    pic->pending = 0x20;
    step();  // second element, then the interrupt
    EXPECT_EQ(r.cs, kHandlerSegment);
    EXPECT_EQ(r.cx, 3);
    EXPECT_FALSE(cpu_repeat_active());
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset);  // the ES: prefix
    step();                                     // IRET
    EXPECT_EQ(r.ip, kCodeOffset);
    run_instruction();
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.ip, kCodeOffset + 3);
    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mem8(kExtraSegment, static_cast<uint16_t>(0x0100 + i)), i + 1) << i;
    }
}

// Records CX whenever its timer fires, and has every second firing request an
// interrupt.
struct RepetitionProbe : Device {
    std::vector<uint16_t>* cx_seen = nullptr;
    FakePic* pic = nullptr;
    int fired = 0;
};

// The run loop may run the iterations of a repeated string instruction together, but
// device timers and the interrupts they raise must fall between the same iterations
// as when each step is followed by its timer tick.
TEST_F(CpuTest, TimersAndInterruptsSplitARepetitionAsStepByStep)
{
    auto run_scenario = [this](bool one_run, std::vector<uint16_t>& cx_seen) {
        TearDown();
        SetUp();
        auto* probe = bus_new<RepetitionProbe>();
        probe->cx_seen = &cx_seen;
        probe->pic = pic;
        static const DeviceOps probe_ops = {
            .timer =
                [](Device* device, int32_t, uint32_t) {
                    auto* self = static_cast<RepetitionProbe*>(device);
                    if (!cpu_halted()) {
                        self->cx_seen->push_back(cpu_registers()->cx);
                    }
                    if (++self->fired % 2 == 0) {
                        self->pic->pending = 0x20;
                    }
                },
        };
        probe->ops = &probe_ops;
        bus_register(probe, "probe");
        bus_set_timer_clocks(bus_add_timer(probe, 0), 97);
        install_handler(0x20, 0x0200);
        r.flags |= CPU_FLAG_IF;
        r.cx = 300;
        r.di = 0x0000;
        r.ax = 0x0055;
        code({0xF3, 0xAA,    // rep stosb
              0xFA, 0xF4});  // cli; hlt
        if (one_run) {
            cpu_run(20000);
        } else {
            for (int i = 0; i < 2000 && !cpu_halted(); ++i) {
                bus_tick_timers(step());
            }
        }
        ASSERT_TRUE(cpu_halted());
        EXPECT_EQ(r.cx, 0);
        EXPECT_EQ(r.di, 300);
        EXPECT_EQ(mem8(kExtraSegment, 299), 0x55);
    };
    std::vector<uint16_t> in_one_run, step_by_step;
    run_scenario(true, in_one_run);
    run_scenario(false, step_by_step);
    EXPECT_GT(in_one_run.size(), 20u);
    EXPECT_EQ(in_one_run, step_by_step);
}

// Repeated string instructions in one long run (where alike iterations run together)
// against step by step: the same registers, flags, memory and clocks.
struct RepeatCase {
    const char* name;
    std::vector<uint8_t> code;  // ends in HLT with IF = 0
    uint16_t cx, si, di, ax;
    bool backward;      // DF set
    uint16_t mismatch;  // offset into both buffers where they first differ (0: none)
    bool into_code;     // ES:DI = 10 bytes past the instruction, in its own code
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepeatedString : public CpuTest, public ::testing::WithParamInterface<RepeatCase> {
protected:
    static constexpr uint32_t kForeignPage = 0x41000;  // read-only page right after ES:0FF0..
    static inline uint8_t foreign_[4096];

    // The program and its data; a page of ES that ignores writes follows ES:0FFF.
    void prepare()
    {
        const RepeatCase& c = GetParam();
        r.cx = c.cx;
        r.si = c.si;
        r.di = c.into_code ? static_cast<uint16_t>(kCodeOffset + 2 + 10) : c.di;
        r.ax = c.ax;
        r.es = c.into_code ? kCodeSegment : kExtraSegment;
        r.flags = static_cast<uint16_t>(c.backward ? r.flags | CPU_FLAG_DF : r.flags & ~CPU_FLAG_DF);
        for (uint32_t i = 0; i < 0x10000; ++i) {
            const uint8_t byte = static_cast<uint8_t>(i * 7 + 3);
            set_mem8(kDataSegment, static_cast<uint16_t>(i), byte);
            set_mem8(kExtraSegment, static_cast<uint16_t>(i), c.mismatch != 0 && (i & 0xFFF) >= c.mismatch ? 0 : byte);
        }
        std::fill(std::begin(foreign_), std::end(foreign_), uint8_t{0x5A});
        auto* rom = bus_new<Device>();
        bus_register(rom, "read-only page");
        bus_map_mem_direct(rom, kForeignPage, kForeignPage + 0xFFF, foreign_, nullptr);
        code(c.code);
    }

    struct Outcome {
        CpuRegisters regs;
        uint32_t clocks = 0;
        std::vector<uint8_t> memory;  // ES:0000-FFFF and the code
    };

    Outcome outcome(uint32_t clocks)
    {
        Outcome o{r, clocks, {}};
        for (uint32_t i = 0; i < 0x10000; ++i) {
            o.memory.push_back(mem8(kExtraSegment, static_cast<uint16_t>(i)));
        }
        for (uint16_t i = 0; i < 16; ++i) {
            o.memory.push_back(mem8(kCodeSegment, static_cast<uint16_t>(kCodeOffset + i)));
        }
        return o;
    }
};

TEST_P(RepeatedString, RunsInOneRunAsStepByStep)
{
    prepare();
    uint32_t clocks = 0;
    for (int i = 0; i < 200000 && !cpu_halted(); ++i) {
        clocks += step();
    }
    ASSERT_TRUE(cpu_halted());
    const Outcome step_by_step = outcome(clocks);

    TearDown();
    SetUp();
    prepare();
    // Exactly the clocks up to the end of the HLT step: the run stops right there.
    EXPECT_EQ(cpu_run(clocks), clocks);
    ASSERT_TRUE(cpu_halted());
    const Outcome one_run = outcome(clocks);
    EXPECT_EQ(std::memcmp(&one_run.regs, &step_by_step.regs, sizeof(CpuRegisters)), 0);
    EXPECT_EQ(one_run.memory, step_by_step.memory);
}

INSTANTIATE_TEST_SUITE_P(
    Cpu, RepeatedString,
    ::testing::Values(
        RepeatCase{"MovsbForward", {0xF3, 0xA4, 0xF4}, 300, 0x0010, 0x0020, 0, false, 0, false},
        RepeatCase{"MovswBackward", {0xF3, 0xA5, 0xF4}, 200, 0x0800, 0x0900, 0, true, 0, false},
        RepeatCase{"MovswFromOffsetFFFF", {0xF3, 0xA5, 0xF4}, 4, 0xFFFD, 0x0100, 0, false, 0, false},
        RepeatCase{"MovsbIntoAPageThatIgnoresWrites", {0xF3, 0xA4, 0xF4}, 64, 0x0000, 0x0FE0, 0, false, 0, false},
        RepeatCase{"RepeCmpsbStopsAtAMismatch", {0xF3, 0xA6, 0xF4}, 500, 0x0000, 0x0000, 0, false, 57, false},
        RepeatCase{"RepneCmpswRunsToCxZero", {0xF2, 0xA7, 0xF4}, 100, 0x0002, 0x0004, 0, false, 0, false},
        RepeatCase{"RepneScasbFindsAl", {0xF2, 0xAE, 0xF4}, 500, 0, 0x0000, 0x0003 + 7 * 40, false, 0, false},
        // INC AX over the HLTs that follow, the queued ones last.
        RepeatCase{"StoswBackwardOverTheQueuedCode",
                   {0xF3, 0xAB, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4},
                   6,
                   0,
                   0,
                   0x4040,
                   true,
                   0,
                   true},
        RepeatCase{"LodsbLeavesTheLastByte", {0xF3, 0xAC, 0xF4}, 9, 0x0100, 0, 0, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTest, RepBeforeOtherInstructionsOnlyNegatesAQuotient)
{
    r.ax = 7;
    r.cx = 0x0002;
    code({0xF3, 0x41,          // rep inc cx
          0xF3, 0xF6, 0xF9});  // rep idiv cl
    step();
    EXPECT_EQ(r.cx, 3);
    EXPECT_FALSE(cpu_repeat_active());
    r.cx = 2;
    step();
    EXPECT_EQ(r.ax & 0xFF, 0xFD);  // 7 / 2 = 3, negated
    EXPECT_EQ(r.ax >> 8, 1);
    EXPECT_EQ(r.cx, 2);
}

// ---- Interrupts ----

TEST_F(CpuTest, InterruptEntryPushesFlagsCsAndNextIp)
{
    install_handler(0x08, 0x0300);
    r.flags = 0xF202 | CPU_FLAG_CF;
    code({0x90});
    pic->pending = 0x08;
    flush_queue();
    // NOP (3) with the 12 bus clocks of the three pushes and 2 of the opcode fetch.
    EXPECT_EQ(step(), 14u);
    EXPECT_EQ(r.cs, kHandlerSegment);
    EXPECT_EQ(r.ip, 0x0300);
    EXPECT_EQ(r.flags & (CPU_FLAG_IF | CPU_FLAG_TF), 0);
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 1);
    EXPECT_EQ(mem16(r.ss, r.sp + 2), kCodeSegment);
    EXPECT_EQ(mem16(r.ss, r.sp + 4), 0xF203);
    EXPECT_EQ(queue_length(), 0u);
}

TEST_F(CpuTest, AcknowledgesOnlyWhileTheControllerAssertsIntr)
{
    install_handler(0x08, 0x0300);
    r.flags |= CPU_FLAG_IF;
    code({0x90, 0x90, 0x90});
    pic->pending = 0x08;
    bus_set_intr(false);  // a controller that drives the line says nothing waits
    step();
    EXPECT_EQ(pic->acknowledged, 0);
    EXPECT_EQ(r.cs, kCodeSegment);
    bus_set_intr(true);
    step();
    EXPECT_EQ(pic->acknowledged, 1);
    EXPECT_EQ(r.cs, kHandlerSegment);
}

TEST_F(CpuTest, NoInterruptWhileIfIsClear)
{
    code({0x90, 0x90});
    pic->pending = 0x08;
    step();
    EXPECT_EQ(r.cs, kCodeSegment);
    EXPECT_EQ(pic->acknowledged, 0);
}

struct ShadowCase {
    const char* name;
    std::vector<uint8_t> code;
    bool shadow;
};

class InterruptShadow : public CpuTest, public ::testing::WithParamInterface<ShadowCase> {};

// A stack switch (SS, then SP) or STI holds off interrupts until one more instruction ran.
TEST_P(InterruptShadow, HoldsOffInterruptsForOneInstruction)
{
    install_handler(0x08, 0x0300);
    r.flags |= CPU_FLAG_IF;
    r.ax = kStackSegment;
    r.sp = static_cast<uint16_t>(r.sp - 2);
    set_mem16(r.ss, r.sp, kStackSegment);
    std::vector<uint8_t> program = GetParam().code;
    program.push_back(0x90);
    code(program);
    if (program[0] == 0xFB) {
        r.flags &= static_cast<uint16_t>(~CPU_FLAG_IF);  // STI sets it
    }
    pic->pending = 0x08;
    step();
    if (GetParam().shadow) {
        EXPECT_EQ(r.cs, kCodeSegment);
        EXPECT_EQ(pic->acknowledged, 0);
        step();  // the NOP runs, then the interrupt
        EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + program.size());
    }
    EXPECT_EQ(r.cs, kHandlerSegment);
    EXPECT_EQ(pic->acknowledged, 1);
}

INSTANTIATE_TEST_SUITE_P(Cpu, InterruptShadow,
                         ::testing::Values(ShadowCase{"MovSs", {0x8E, 0xD0}, true}, ShadowCase{"PopSs", {0x17}, true},
                                           ShadowCase{"Sti", {0xFB}, true}, ShadowCase{"MovDs", {0x8E, 0xD8}, false},
                                           ShadowCase{"PopDs", {0x1F}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Single-step trap ----

class SingleStep : public CpuTest, public ::testing::WithParamInterface<bool> {};

// After POPF or IRET sets TF, exactly one instruction of the traced program runs before
// each trap, whatever IF is.
TEST_P(SingleStep, OneInstructionRunsBetweenTraps)
{
    const uint16_t interrupt_flag = GetParam() ? CPU_FLAG_IF : 0;
    install_handler(0x01, 0x0400);
    r.sp = static_cast<uint16_t>(r.sp - 2);
    set_mem16(r.ss, r.sp, static_cast<uint16_t>(0xF002 | CPU_FLAG_TF | interrupt_flag));
    code({0x9D,                      // popf: TF on
          0x40, 0x40, 0x40, 0x40});  // inc ax x4
    step();
    EXPECT_EQ(r.cs, kCodeSegment) << "no trap right after POPF";
    for (uint16_t traced = 1; traced <= 3; ++traced) {
        step();
        EXPECT_EQ(r.ax, traced);
        ASSERT_EQ(r.cs, kHandlerSegment) << "trap after instruction " << traced;
        EXPECT_EQ(r.flags & CPU_FLAG_TF, 0);
        EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 1 + traced);
        step();  // the handler's IRET restores TF
        EXPECT_EQ(r.cs, kCodeSegment);
        EXPECT_EQ(r.ax, traced) << "nothing of the traced program ran at the IRET";
    }
}

INSTANTIATE_TEST_SUITE_P(Cpu, SingleStep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InterruptsOn" : "InterruptsOff"; });

// ---- HLT ----

TEST_F(CpuTest, HaltWithInterruptsOnWaitsForAnInterruptThenContinues)
{
    install_handler(0x08, 0x0300);
    r.flags |= CPU_FLAG_IF;
    code({0xF4, 0x40});  // hlt; inc ax
    flush_queue();
    EXPECT_EQ(step(), 2u);
    EXPECT_TRUE(cpu_halted());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(step(), 1u);
    }
    EXPECT_TRUE(cpu_halted());
    EXPECT_EQ(r.ip, kCodeOffset + 1);
    pic->pending = 0x08;
    step();
    EXPECT_FALSE(cpu_halted());
    EXPECT_EQ(r.cs, kHandlerSegment);
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + 1);
    step();  // IRET
    step();  // INC AX after the HLT
    EXPECT_EQ(r.ax, 1);
}

TEST_F(CpuTest, HaltWithInterruptsOffStaysHaltedUntilReset)
{
    code({0xF4, 0x40});
    step();
    pic->pending = 0x08;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(step(), 1u);
    }
    EXPECT_TRUE(cpu_halted());
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(pic->acknowledged, 0);
    cpu_reset();
    EXPECT_FALSE(cpu_halted());
    EXPECT_EQ(r.cs, 0xFFFF);
}

// ---- Prefix runs ----

TEST_F(CpuTest, LongPrefixRunsEndStepsButNeverLetAnInterruptIn)
{
    install_handler(0x08, 0x0300);
    r.flags |= CPU_FLAG_IF;
    std::vector<uint8_t> program(1000, 0x26);  // es: x 1000
    program.push_back(0x40);                   // inc ax
    code(program);
    pic->pending = 0x08;
    int steps = 0;
    while (r.ax == 0 && steps < 100) {
        step();
        ++steps;
        if (r.ax == 0) {
            ASSERT_EQ(pic->acknowledged, 0) << "interrupt between a prefix and its instruction";
        }
    }
    EXPECT_EQ(r.ax, 1);
    EXPECT_GT(steps, 1);
    EXPECT_EQ(pic->acknowledged, 1);
    EXPECT_EQ(mem16(r.ss, r.sp), kCodeOffset + program.size());
}

TEST_F(CpuTest, InterruptedLongPrefixRunKeepsItsSegmentAndRepeat)
{
    std::vector<uint8_t> program(100, 0x2E);  // cs: x 100
    program.push_back(0xF3);                  // rep
    program.push_back(0xA4);                  // movsb
    code(program);
    r.cx = 2;
    r.si = kCodeOffset;  // copies the first two prefix bytes from CS
    r.di = 0x0000;
    run_instruction();
    while (r.cx != 0 || cpu_repeat_active()) {
        step();
    }
    EXPECT_EQ(mem8(kExtraSegment, 0x0000), 0x2E);
    EXPECT_EQ(mem8(kExtraSegment, 0x0001), 0x2E);
    EXPECT_EQ(r.ip, kCodeOffset + program.size());
}

// A segment override lasts for its own instruction only: the next one, or the handler
// of an interrupt entered from it, reads [BX] in DS and [BP] in SS again.
struct OverrideCase {
    const char* name;
    std::vector<uint8_t> program;  // at CS:IP, the first step
    uint16_t cx = 0;
    bool interrupt_requested = false;  // after the first step
    bool probe_in_handler = false;     // else the probe follows the program
};

class SegmentOverride : public CpuTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(SegmentOverride, EndsWithItsInstruction)
{
    const OverrideCase& c = GetParam();
    const std::vector<uint8_t> probe = {0x8A, 0x07,         // mov al, [bx]
                                        0x8A, 0x66, 0x00};  // mov ah, [bp+0]
    r.bx = 0x0010;
    r.bp = 0x0020;
    r.cx = c.cx;
    set_mem8(kDataSegment, 0x0010, 0x11);
    set_mem8(kStackSegment, 0x0020, 0x22);
    set_mem8(kExtraSegment, 0x0010, 0xEE);
    set_mem8(kExtraSegment, 0x0020, 0xEE);
    install_handler(0x20, 0x0200);
    if (c.probe_in_handler) {
        std::vector<uint8_t> handler = probe;
        handler.push_back(0xCF);  // iret
        code_at(kHandlerSegment, 0x0200, handler);
        r.flags |= CPU_FLAG_IF;
        code(c.program);
    } else {
        std::vector<uint8_t> program = c.program;
        program.insert(program.end(), probe.begin(), probe.end());
        code(program);
    }
    step();
    if (c.interrupt_requested) {
        pic->pending = 0x20;
    }
    const auto program_running = [&] {
        return r.cs != kHandlerSegment && (r.ip != kCodeOffset + c.program.size() || cpu_repeat_active());
    };
    for (int steps = 0; steps < 10 && program_running(); ++steps) {
        step();
    }
    ASSERT_EQ(r.cs, c.probe_in_handler ? kHandlerSegment : kCodeSegment);
    step();
    step();
    EXPECT_EQ(r.ax & 0xFF, 0x11);
    EXPECT_EQ(r.ax >> 8, 0x22);
}

INSTANTIATE_TEST_SUITE_P(Cpu, SegmentOverride,
                         ::testing::Values(OverrideCase{"Mov", {0x26, 0x8A, 0x0F}},          // es: mov cl, [bx]
                                           OverrideCase{"RepLodsb", {0x26, 0xF3, 0xAC}, 2},  // es: rep lodsb
                                           OverrideCase{"Int", {0x26, 0xCD, 0x20}, 0, false, true},
                                           OverrideCase{"InterruptedRepLodsb", {0x26, 0xF3, 0xAC}, 5, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
