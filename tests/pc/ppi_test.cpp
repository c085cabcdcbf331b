// Keyboard, DIP switches and speaker: scan-code delivery and its acknowledge, the
// keyboard reset handshake, port B and C, and the speaker's square wave.
#include "pc/ppi.h"
#include "tests/pc/chipset_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace chipset_test;

constexpr uint16_t kA = PPI_PORT_A;
constexpr uint16_t kB = PPI_PORT_B;
constexpr uint16_t kC = PPI_PORT_C;

PpiDevice* start_ppi()
{
    new_bus();
    IrqRecorder* recorder = irq_recorder_create();
    PitDevice* pit = pit_create();
    PpiDevice* ppi = ppi_create();
    start_devices({recorder, pit, ppi});
    ppi_set_audio_rate(ppi, 48000);
    return ppi;
}

const IrqRecorder* recorder()
{
    return static_cast<const IrqRecorder*>(bus_device_at(1));
}

struct KeyboardCase {
    std::string name;
    std::vector<uint8_t> pushed;  // host scan codes queued before the script
    std::vector<ScriptOp> ops;
};

TEST(Keyboard, DeliveryScripts)
{
    std::vector<uint8_t> seventeen;
    std::vector<ScriptOp> read_each;
    for (uint8_t k = 0; k < 17; ++k) {
        seventeen.push_back(static_cast<uint8_t>(0x10 + k));
        if (k < 16) {
            read_each.insert(read_each.end(), {wait_ms(1), raised(1, k + 1), in(kA, seventeen.back())});
        }
    }
    read_each.insert(read_each.end(), {wait_ms(10), raised(1, 16)});

    const KeyboardCase cases[] = {
        {"seventeen codes: sixteen arrive one per millisecond, the last is lost", seventeen, read_each},
        {"nothing arrives before a millisecond has passed", {0x1E}, {wait_clocks(4000), raised(1, 0), wait_ms(1),
                                                                      raised(1, 1), in(kA, 0x1E)}},
        {"a code waits until the previous one was read",
         {0x1E, 0x9E},
         {wait_ms(1), raised(1, 1), wait_ms(5), raised(1, 1), in(kA, 0x1E), wait_ms(1), raised(1, 2),
          in(kA, 0x9E)}},
        {"the acknowledge pulse on port B bit 7 also takes a code",
         {0x1E, 0x9E},
         {out(kB, 0x40), wait_ms(1), raised(1, 1), out(kB, 0xC0), out(kB, 0x40), wait_ms(1), raised(1, 2),
          in(kA, 0x9E)}},
        {"bit 7 held high is no acknowledge", {0x1E, 0x9E}, {out(kB, 0xC0), wait_ms(1), raised(1, 1), wait_ms(3),
                                                              raised(1, 1), in(kA, 0x1E)}},
        {"the acknowledge clears port A", {0x2C}, {wait_ms(1), in(kA, 0x2C), out(kB, 0x80), in(kA, 0x00)}},
        {"clock held low 20 ms: the keyboard answers 0xAA a millisecond later",
         {},
         {out(kB, 0x40), out(kB, 0x00), wait_ms(20), out(kB, 0x40), raised(1, 0), wait_ms(1), raised(1, 1),
          in(kA, 0xAA)}},
        {"clock held low 5 ms: no answer",
         {},
         {out(kB, 0x40), out(kB, 0x00), wait_ms(5), out(kB, 0x40), wait_ms(5), raised(1, 0)}},
        {"the clock is low from power-on", {}, {wait_ms(15), out(kB, 0x40), wait_ms(1), raised(1, 1), in(kA, 0xAA)}},
        {"each rising edge restarts the low time",
         {},
         {out(kB, 0x40), out(kB, 0x00), wait_ms(20), out(kB, 0x40), out(kB, 0x00), out(kB, 0x40), wait_ms(2),
          in(kA, 0xAA), wait_ms(3), raised(1, 1)}},
        {"the answer queues behind waiting codes",
         {0x1E, 0x30},
         {out(kB, 0x40), out(kB, 0x00), wait_ms(20), out(kB, 0x40), in(kA, 0x1E), wait_ms(1), in(kA, 0x30),
          wait_ms(1), in(kA, 0xAA), raised(1, 3)}},
    };
    for (const KeyboardCase& test : cases) {
        PpiDevice* ppi = start_ppi();
        for (uint8_t code : test.pushed) {
            ppi_push_scancode(ppi, code);
        }
        run_script({test.name, test.ops}, recorder());
    }
}

TEST(Keyboard, FullQueueDropsTheSelfTestAnswer)
{
    PpiDevice* ppi = start_ppi();
    run_script({"clock low", {out(kB, 0x40), out(kB, 0x00)}}, recorder());
    for (uint8_t k = 0; k < PPI_KEY_QUEUE_BYTES; ++k) {
        ppi_push_scancode(ppi, k);
    }
    run_clocks(20 * 4773, 64);  // the first code is presented and not read: 15 wait
    ppi_push_scancode(ppi, 0x77);
    run_script({"release", {out(kB, 0x40), in(kA, 0x00)}}, recorder());
    std::vector<ScriptOp> rest;
    for (uint8_t k = 1; k < PPI_KEY_QUEUE_BYTES; ++k) {
        rest.insert(rest.end(), {wait_ms(1), in(kA, k)});
    }
    rest.insert(rest.end(), {wait_ms(1), in(kA, 0x77), wait_ms(5), raised(1, 17)});
    run_script({"the queue drains without 0xAA", rest}, recorder());
}

TEST(PortsBC, Scripts)
{
    const ScriptCase cases[] = {
        {"reading port B flips bit 4 each time", {out(kB, 0x4C), in(kB, 0x5C), in(kB, 0x4C), in(kB, 0x5C)}},
        {"bit 3 of port B selects the high switch nibble",
         {out(kB, 0x08), in(kC, 0x02), out(kB, 0x00), in(kC, 0x0E), out(kB, 0x0C), in(kC, 0x02)}},
        {"port 0x63 reads 0xFF", {in(PPI_PORT_CONTROL, 0xFF)}},
        {"writes to ports A, C and the control port change nothing",
         {out(kB, 0x40), out(kA, 0x55), out(kC, 0xFF), out(PPI_PORT_CONTROL, 0x80), in(kA, 0x00), in(kC, 0x0E),
          in(kB, 0x50)}},
    };
    for (const ScriptCase& script : cases) {
        start_ppi();
        run_script(script, recorder());
    }
}

// Run lengths of the samples: {value, how many in a row}.
using Runs = std::vector<std::pair<int16_t, int>>;

Runs sample_runs(PpiDevice* ppi, int count)
{
    Runs runs;
    for (int i = 0; i < count; ++i) {
        const int16_t sample = ppi_speaker_sample(ppi);
        if (!runs.empty() && runs.back().first == sample) {
            ++runs.back().second;
        } else {
            runs.emplace_back(sample, 1);
        }
    }
    return runs;
}

TEST(Speaker, SquareWaveForToneAndPortB)
{
    struct Case {
        std::string name;
        std::vector<ScriptOp> ops;  // channel 2 programming and port B
        uint32_t rate_hz;
        int samples;
        Runs expected;
    };
    const auto tone = [](uint16_t count, uint8_t port_b) {
        return std::vector<ScriptOp>{out(0x43, 0xB6), out(0x42, static_cast<uint8_t>(count)),
                                     out(0x42, static_cast<uint8_t>(count >> 8)), out(kB, port_b)};
    };
    const int16_t lo = -8192;
    const int16_t hi = 8192;
    const Case cases[] = {
        {"1,193 at 48 kHz: half period 23, starting with 22 low", tone(1193, 0x03), 48000, 22 + 46 * 2,
         {{lo, 22}, {hi, 23}, {lo, 23}, {hi, 23}, {lo, 23}}},
        {"1,193 at 44.1 kHz: half period 22", tone(1193, 0x03), 44100, 21 + 44, {{lo, 21}, {hi, 22}, {lo, 22}}},
        {"count 100: half period 2", tone(100, 0x03), 48000, 9, {{lo, 1}, {hi, 2}, {lo, 2}, {hi, 2}, {lo, 2}}},
        {"unprogrammed channel 2 at 18.2 Hz", {out(kB, 0x03)}, 48000, 1317 + 1318 + 1, {{lo, 1317}, {hi, 1318},
                                                                                            {lo, 1}}},
        {"tone above a quarter of the rate is silent", tone(2, 0x03), 48000, 100, {{0, 100}}},
        {"gate without data is silent", tone(1193, 0x01), 48000, 100, {{0, 100}}},
        {"data without gate is silent", tone(1193, 0x02), 48000, 100, {{0, 100}}},
        {"other port B bits do not matter", tone(1193, 0xF3), 48000, 23, {{lo, 22}, {hi, 1}}},
        {"no sample rate is silent", tone(1193, 0x03), 0, 100, {{0, 100}}},
    };
    for (const Case& test : cases) {
        PpiDevice* ppi = start_ppi();
        ppi_set_audio_rate(ppi, test.rate_hz);
        run_script({test.name, test.ops}, recorder());
        EXPECT_EQ(sample_runs(ppi, test.samples), test.expected) << test.name;
    }
}

TEST(Speaker, SwitchingOnRestartsThePhase)
{
    PpiDevice* ppi = start_ppi();
    run_script({"tone", {out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04), out(kB, 0x03)}}, recorder());
    sample_runs(ppi, 30);
    run_script({"rewrite while on", {out(kB, 0x03)}}, recorder());
    EXPECT_EQ(sample_runs(ppi, 15), (Runs{{8192, 15}}));
    run_script({"off and on", {out(kB, 0x01), out(kB, 0x03)}}, recorder());
    EXPECT_EQ(sample_runs(ppi, 23), (Runs{{-8192, 22}, {8192, 1}}));
}

TEST(Speaker, FollowsANewToneAndRateWhilePlaying)
{
    PpiDevice* ppi = start_ppi();
    run_script({"1,193", {out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04), out(kB, 0x03)}}, recorder());
    EXPECT_EQ(sample_runs(ppi, 30), (Runs{{-8192, 22}, {8192, 8}}));
    run_script({"count 100", {out(0x42, 100), out(0x42, 0)}}, recorder());
    EXPECT_EQ(sample_runs(ppi, 5), (Runs{{8192, 1}, {-8192, 2}, {8192, 2}}));
    ppi_set_audio_rate(ppi, 44100);  // half period 1
    EXPECT_EQ(sample_runs(ppi, 3), (Runs{{-8192, 1}, {8192, 1}, {-8192, 1}}));
}

TEST(Speaker, OneSecondAtCount1193HasItsEdges)
{
    PpiDevice* ppi = start_ppi();
    run_script({"tone", {out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04), out(kB, 0x03)}}, recorder());
    const Runs runs = sample_runs(ppi, 48000);
    // Edges every 23 samples from the 23rd: 48,000 / 23 of them, 1,043 periods.
    EXPECT_EQ(runs.size() - 1, 2086u);
}

TEST(Speaker, SilentWithoutAnIntervalTimer)
{
    new_bus();
    PpiDevice* ppi = ppi_create();
    start_devices({ppi});
    ppi_set_audio_rate(ppi, 48000);
    bus_io_write(kB, 0x03);
    EXPECT_EQ(sample_runs(ppi, 100), (Runs{{0, 100}}));
    EXPECT_EQ(ppi_speaker_sample(nullptr), 0);
}

TEST(Keyboard, ResetKeepsSwitchesRateAndTimerLink)
{
    PpiDevice* ppi = start_ppi();
    ppi->dip_switches = 0x3C;
    ppi_set_audio_rate(ppi, 44100);
    run_script({"busy", {out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04), out(kB, 0x4B), wait_ms(1)}}, recorder());
    ppi_push_scancode(ppi, 0x1E);
    ppi_push_scancode(ppi, 0x2E);
    run_clocks(4773, 64);
    ppi_speaker_sample(ppi);
    ASSERT_TRUE(bus_reset_all());
    EXPECT_EQ(ppi->dip_switches, 0x3C);
    EXPECT_EQ(ppi->sample_rate_hz, 44100u);
    EXPECT_EQ(ppi->interval_timer, static_cast<PitDevice*>(bus_device_at(2)));
    EXPECT_EQ(ppi->queue_count, 0u);
    EXPECT_EQ(ppi->sample_counter, 0u);
    EXPECT_FALSE(ppi->speaker_on);
    EXPECT_FALSE(ppi->code_unread);
    run_script({"after reset", {in(kA, 0x00), in(kB, 0x10), wait_ms(5), raised(1, 1)}}, recorder());
}

}  // namespace
