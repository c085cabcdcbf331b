// Interval timer: terminal count timing, counter reads and loads, the tone frequency,
// and agreement with a timer counted tick by tick after every step.
#include "pc/pit.h"
#include "tests/pc/chipset_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace chipset_test;

PitDevice* start_timer()
{
    new_bus();
    IrqRecorder* recorder = irq_recorder_create();
    PitDevice* pit = pit_create();
    start_devices({recorder, pit});
    return pit;
}

const IrqRecorder* recorder()
{
    return static_cast<const IrqRecorder*>(bus_device_at(1));
}

struct TimingCase {
    std::string name;
    std::vector<ScriptOp> program;  // written at clock 0
    uint64_t period_ticks;          // ticks from one terminal count to the next
    bool periodic;
};

// Line 0 is raised at the end of the step in which the terminal tick passes; with
// one-clock steps that is exactly the tick's clock.
TEST(IntervalTimer, TerminalCountsFallOnTheirTicks)
{
    const TimingCase cases[] = {
        {"mode 3, count 0: the firmware's 18.2 Hz", {out(0x43, 0x36), out(0x40, 0x00), out(0x40, 0x00)}, 65536, true},
        {"mode 2, count 1,000", {out(0x43, 0x34), out(0x40, 0xE8), out(0x40, 0x03)}, 1001, true},
        {"mode 6 counts as mode 2", {out(0x43, 0x3C), out(0x40, 10), out(0x40, 0)}, 11, true},
        {"mode 7 counts as mode 3, count 1", {out(0x43, 0x3E), out(0x40, 1), out(0x40, 0)}, 2, true},
        {"low byte only", {out(0x43, 0x14), out(0x40, 0x20)}, 0x21, true},
        {"low byte only, 0 stands for 0xFFFF", {out(0x43, 0x14), out(0x40, 0x00)}, 0x10000, true},
        {"high byte only", {out(0x43, 0x24), out(0x40, 0x01)}, 0x101, true},
        {"mode 0 counts down once", {out(0x43, 0x30), out(0x40, 100), out(0x40, 0)}, 101, false},
        {"mode 1 counts down once", {out(0x43, 0x32), out(0x40, 5), out(0x40, 0)}, 6, false},
        {"mode 4 counts down once", {out(0x43, 0x38), out(0x40, 0xFF), out(0x40, 0x02)}, 0x300, false},
        {"mode 5 counts down once", {out(0x43, 0x3A), out(0x40, 0), out(0x40, 0)}, 0x10000, false},
    };
    for (const TimingCase& timing : cases) {
        start_timer();
        run_script({timing.name, timing.program}, recorder());
        const uint64_t run_ticks = 3 * timing.period_ticks + timing.period_ticks / 2;
        run_clocks(tick_clock(run_ticks), 1);
        std::vector<uint64_t> expected;
        for (uint64_t tick = timing.period_ticks; tick <= run_ticks; tick += timing.period_ticks) {
            expected.push_back(tick_clock(tick));
            if (!timing.periodic) {
                break;
            }
        }
        EXPECT_EQ(irq_clocks(0), expected) << timing.name;
    }
}

TEST(IntervalTimer, TenSecondsAtTheFirmwareSettingForRandomSteps)
{
    start_timer();
    run_script({"count 0", {out(0x43, 0x36), out(0x40, 0), out(0x40, 0)}}, recorder());
    std::mt19937 random(20240611);
    std::vector<uint64_t> step_ends;
    uint64_t now = 0;
    while (now < 10ull * 4772726) {
        const uint32_t step = 1 + random() % 200;
        bus_tick_timers(step);
        now += step;
        step_ends.push_back(now);
    }
    const std::vector<uint64_t>& raised = irq_clocks(0);
    EXPECT_GE(raised.size(), 181u);
    EXPECT_LE(raised.size(), 183u);
    // Each request comes at the end of the step holding its terminal tick.
    for (size_t i = 0; i < raised.size(); ++i) {
        const uint64_t due = tick_clock((i + 1) * 65536);
        const auto step_end = std::lower_bound(step_ends.begin(), step_ends.end(), due);
        ASSERT_NE(step_end, step_ends.end());
        EXPECT_EQ(raised[i], *step_end) << "request " << i;
    }
    EXPECT_GT(tick_clock((raised.size() + 1) * 65536), now) << "a due request is missing";
}

TEST(IntervalTimer, PortScripts)
{
    const ScriptCase cases[] = {
        {"low-then-high reads alternate bytes of the live count",
         {out(0x43, 0x34), out(0x40, 0x34), out(0x40, 0x12), in(0x40, 0x34), in(0x40, 0x12), in(0x40, 0x34),
          in(0x40, 0x12)}},
        {"the count goes down one per tick",
         {out(0x43, 0x34), out(0x40, 0xE8), out(0x40, 0x03), until_tick(9), in(0x40, 0xDF), in(0x40, 0x03),
          until_tick(1000), in(0x40, 0x00), in(0x40, 0x00), until_tick(1001), in(0x40, 0xE8), in(0x40, 0x03)}},
        {"a latch holds its count while the counter goes on; a second latch waits",
         {out(0x43, 0x34), out(0x40, 0xE8), out(0x40, 0x03), until_tick(9), out(0x43, 0x00), until_tick(100),
          out(0x43, 0x00), in(0x40, 0xDF), in(0x40, 0x03), in(0x40, 0x84), in(0x40, 0x03)}},
        {"a latch in high-byte mode gives one high byte",
         {out(0x43, 0x24), out(0x40, 0x02), until_tick(2), out(0x43, 0x00), until_tick(300), in(0x40, 0x01),
          in(0x40, 0x00)}},
        {"a latch in low-byte mode gives one low byte",
         {out(0x43, 0x14), out(0x40, 0x80), until_tick(3), out(0x43, 0x00), until_tick(5), in(0x40, 0x7D),
          in(0x40, 0x7B)}},
        {"a new control word drops an unread latch and resets the toggles",
         {out(0x43, 0x34), out(0x40, 0x34), out(0x40, 0x12), out(0x43, 0x00), in(0x40, 0x34), out(0x43, 0x34),
          in(0x40, 0x34), in(0x40, 0x12)}},
        {"the first byte of a load stops the channel until the second",
         {out(0x43, 0x34), out(0x40, 0xE8), out(0x40, 0x03), until_tick(10), out(0x40, 0x00), until_tick(1100),
          raised(0, 0), in(0x40, 0xDE), in(0x40, 0x03), out(0x40, 0x01), until_tick(1100 + 256), raised(0, 0),
          until_tick(1100 + 257), raised(0, 1)}},
        {"a control word keeps the channel counting from its old count",
         {out(0x43, 0x34), out(0x40, 100), out(0x40, 0), until_tick(50), out(0x43, 0x30), in(0x40, 50), until_tick(100),
          raised(0, 0), until_tick(101), raised(0, 1), until_tick(1000), raised(0, 1)}},
        {"a one-shot channel stops at 0",
         {out(0x43, 0x30), out(0x40, 10), out(0x40, 0), until_tick(500), in(0x40, 0), in(0x40, 0), raised(0, 1)}},
        {"loading a count restarts the channel",
         {out(0x43, 0x30), out(0x40, 10), out(0x40, 0), until_tick(20), out(0x40, 5), out(0x40, 0), until_tick(25),
          raised(0, 1), until_tick(26), raised(0, 2)}},
        {"channels 1 and 2 count without raising line 0",
         {out(0x43, 0x74), out(0x41, 0x12), out(0x41, 0x00), out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04),
          until_tick(0x20), in(0x41, 0x05), in(0x41, 0x00), in(0x42, 0xA9 - 0x20), in(0x42, 0x04), raised(0, 0)}},
        {"port 0x43 reads 0; control word 0xC2 changes nothing",
         {out(0x43, 0x34), out(0x40, 0x34), out(0x40, 0x12), in(0x43, 0x00), out(0x43, 0xC2), in(0x40, 0x34),
          in(0x40, 0x12)}},
        {"an unprogrammed channel ignores loads and never counts",
         {out(0x40, 0x55), until_tick(70000), in(0x40, 0x00), in(0x40, 0x00), raised(0, 0)}},
    };
    for (const ScriptCase& script : cases) {
        start_timer();
        run_script(script, recorder());
    }
}

TEST(IntervalTimer, ToneFrequency)
{
    struct Case {
        std::string name;
        std::vector<ScriptOp> program;
        int32_t channel;
        double hz;
    };
    const Case cases[] = {
        {"channel 2 at 1,193", {out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04)}, 2, 1193181.0 / 1193},
        {"unprogrammed channel counts as 65,536", {}, 2, 1193181.0 / 65536},
        {"a written 0 is stored as 0xFFFF", {out(0x43, 0xB6), out(0x42, 0), out(0x42, 0)}, 2, 1193181.0 / 65535},
        {"only the reload counts, not the running state",
         {out(0x43, 0x76), out(0x41, 0x00), out(0x41, 0x01), out(0x41, 0x20)},
         1,
         1193181.0 / 0x0120},
        {"channel 3", {}, 3, 0.0},
        {"negative channel", {}, -1, 0.0},
    };
    for (const Case& tone : cases) {
        PitDevice* pit = start_timer();
        run_script({tone.name, tone.program}, recorder());
        EXPECT_DOUBLE_EQ(pit_channel_frequency(pit, tone.channel), tone.hz) << tone.name;
    }
    EXPECT_NEAR(1193181.0 / 1193, 1000.15, 0.01);
    EXPECT_EQ(pit_channel_frequency(nullptr, 0), 0.0);
}

TEST(IntervalTimer, ResetStopsEveryChannel)
{
    start_timer();
    run_script(
        {"before reset",
         {out(0x43, 0x34), out(0x40, 10), out(0x40, 0), out(0x43, 0xB6), out(0x42, 10), out(0x42, 0), until_tick(100)}},
        recorder());
    const uint64_t before = recorder()->raised[0];
    EXPECT_GT(before, 0u);
    ASSERT_TRUE(bus_reset_all());
    run_clocks(100000, 97);
    EXPECT_EQ(recorder()->raised[0], before);
    EXPECT_EQ(bus_io_read(0x40), 0);
    EXPECT_EQ(bus_io_read(0x42), 0);
}

TEST(IntervalTimer, NothingCountsWithoutAClock)
{
    start_timer();
    run_script({"program", {out(0x43, 0x34), out(0x40, 10), out(0x40, 0)}}, recorder());
    bus_set_clock_hz(0);
    run_clocks(10000, 13);
    EXPECT_EQ(recorder()->raised[0], 0u);
    EXPECT_EQ(bus_io_read(0x40), 10);
}

// The timer counted tick by tick after every processor step, as the hardware does, with
// the same port behaviour. The device under test must answer every read and raise line 0
// after exactly the same steps.
class TickByTickTimer {
public:
    void step(uint32_t clocks)
    {
        fraction_ += uint64_t{clocks} * 1193181;
        while (fraction_ >= 4772726) {
            fraction_ -= 4772726;
            for (int index = 0; index < 3; ++index) {
                tick(index);
            }
        }
    }
    uint64_t requests() const { return requests_; }

    void write(uint16_t port, uint8_t value)
    {
        if (port == 0x43) {
            control(value);
            return;
        }
        Channel& c = channels_[port & 3];
        const auto load = [&c](uint32_t reload) {
            c.reload = reload == 0 ? 0xFFFF : static_cast<uint16_t>(reload);
            c.count = c.reload;
            c.running = true;
        };
        if (c.access == 1) {
            load((c.reload & 0xFF00u) | value);
        } else if (c.access == 2) {
            load((c.reload & 0x00FFu) | value << 8);
        } else if (c.access == 3 && !c.write_high) {
            c.reload = static_cast<uint16_t>((c.reload & 0xFF00u) | value);
            c.running = false;
            c.write_high = true;
        } else if (c.access == 3) {
            c.write_high = false;
            load((c.reload & 0x00FFu) | value << 8);
        }
    }

    uint8_t read(uint16_t port)
    {
        Channel& c = channels_[port & 3];
        if (c.latch_pending > 0) {
            --c.latch_pending;
            const bool high = c.latch_high;
            c.latch_high = true;
            return static_cast<uint8_t>(high ? c.latched >> 8 : c.latched);
        }
        bool high = c.access == 2;
        if (c.access == 3) {
            high = c.read_high;
            c.read_high = !c.read_high;
        }
        return static_cast<uint8_t>(high ? c.count >> 8 : c.count);
    }

private:
    struct Channel {
        bool running = false, write_high = false, read_high = false, latch_high = false;
        int latch_pending = 0;
        uint16_t count = 0, latched = 0, reload = 0;
        int access = 0, mode = 0;
    };

    void control(uint8_t value)
    {
        if (value >= 0xC0) {
            return;
        }
        Channel& c = channels_[value >> 6];
        const int access = (value >> 4) & 3;
        if (access == 0) {
            if (c.latch_pending == 0) {
                c.latched = c.count;
                c.latch_pending = c.access == 3 ? 2 : 1;
                c.latch_high = c.access == 2;
            }
            return;
        }
        c.write_high = c.read_high = false;
        c.latch_pending = 0;
        c.access = access;
        c.mode = (value >> 1) & 7;
        if (c.mode >= 6) {
            c.mode -= 4;
        }
    }

    void tick(int index)
    {
        Channel& c = channels_[index];
        if (!c.running) {
            return;
        }
        if (c.count > 0) {
            --c.count;
            return;
        }
        if (c.mode == 2 || c.mode == 3) {
            c.count = c.reload;
        } else {
            c.running = false;
        }
        if (index == 0) {
            ++requests_;
        }
    }

    Channel channels_[3];
    uint64_t fraction_ = 0;
    uint64_t requests_ = 0;
};

TEST(IntervalTimer, AgreesWithTickByTickCountingUnderRandomProgramming)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        start_timer();
        TickByTickTimer reference;
        std::mt19937 random(seed);
        std::vector<uint64_t> expected_requests;
        uint64_t now = 0;
        for (int op = 0; op < 4000; ++op) {
            // Time passes in steps that are mostly short, sometimes very long.
            const int steps = static_cast<int>(random() % 20);
            for (int i = 0; i < steps; ++i) {
                const uint32_t clocks = random() % 50 == 0 ? random() % 300000 : 1 + random() % 200;
                const uint64_t before = reference.requests();
                reference.step(clocks);
                bus_tick_timers(clocks);
                now += clocks;
                expected_requests.insert(expected_requests.end(), reference.requests() - before, now);
            }
            const uint16_t port = static_cast<uint16_t>(0x40 + random() % 4);
            switch (random() % 3) {
            case 0: {  // control word: latch or access mode 1-3, any mode
                const uint8_t value = static_cast<uint8_t>(random() % 0xC0);
                reference.write(0x43, value);
                bus_io_write(0x43, value);
                break;
            }
            case 1: {  // count byte, often small so that terminal counts come often
                if (port == 0x43) {
                    break;
                }
                const uint8_t value = static_cast<uint8_t>(random() % 2 ? random() % 8 : random());
                reference.write(port, value);
                bus_io_write(port, value);
                break;
            }
            default:
                if (port != 0x43) {
                    ASSERT_EQ(bus_io_read(port), reference.read(port)) << "seed " << seed << " op " << op;
                }
                break;
            }
        }
        EXPECT_EQ(irq_clocks(0), expected_requests) << "seed " << seed;
    }
}

}  // namespace
