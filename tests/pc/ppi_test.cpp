// Keyboard, DIP switches and speaker: scan-code delivery and its acknowledge, the
// keyboard reset handshake, port B and C, and the speaker: pitch, averaging, silence.
#include "pc/ppi.h"
#include "tests/pc/chipset_fixture.h"
#include "tests/support/tone_frequency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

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
        {"nothing arrives before a millisecond has passed",
         {0x1E},
         {wait_clocks(4000), raised(1, 0), wait_ms(1), raised(1, 1), in(kA, 0x1E)}},
        {"a code waits until the previous one was read",
         {0x1E, 0x9E},
         {wait_ms(1), raised(1, 1), wait_ms(5), raised(1, 1), in(kA, 0x1E), wait_ms(1), raised(1, 2), in(kA, 0x9E)}},
        {"the acknowledge pulse on port B bit 7 also takes a code",
         {0x1E, 0x9E},
         {out(kB, 0x40), wait_ms(1), raised(1, 1), out(kB, 0xC0), out(kB, 0x40), wait_ms(1), raised(1, 2),
          in(kA, 0x9E)}},
        {"bit 7 held high is no acknowledge",
         {0x1E, 0x9E},
         {out(kB, 0xC0), wait_ms(1), raised(1, 1), wait_ms(3), raised(1, 1), in(kA, 0x1E)}},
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
         {out(kB, 0x40), out(kB, 0x00), wait_ms(20), out(kB, 0x40), in(kA, 0x1E), wait_ms(1), in(kA, 0x30), wait_ms(1),
          in(kA, 0xAA), raised(1, 3)}},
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

constexpr double kClockHz = 4772726.0;
constexpr uint32_t kRateHz = 48000;

// A guest program for the speaker: port writes at given clocks (from clock 0).
struct SpeakerWrite {
    uint64_t clock;
    uint16_t port;
    uint8_t value;
};

// Runs emulated time for `seconds`, making the writes at their clocks, and takes every
// sample as soon as its stretch of time has passed.
std::vector<int16_t> play(PpiDevice* ppi, const std::vector<SpeakerWrite>& writes, double seconds)
{
    std::vector<int16_t> samples;
    const auto take_finished = [&] {
        while (speaker_clock_after(&ppi->speaker, 1) <= bus_clock_count()) {
            samples.push_back(ppi_speaker_sample(ppi));
        }
    };
    const uint64_t end = static_cast<uint64_t>(seconds * kClockHz);
    size_t next = 0;
    while (bus_clock_count() < end) {
        // At most 2,000 samples' time at once: the speaker keeps 8,192 for the taking.
        const uint64_t until =
            std::min({next < writes.size() ? writes[next].clock : end, end, bus_clock_count() + 200000});
        if (until > bus_clock_count()) {
            run_clocks(until - bus_clock_count(), 97);
        }
        for (; next < writes.size() && writes[next].clock <= bus_clock_count(); ++next) {
            bus_io_write(writes[next].port, writes[next].value);
        }
        take_finished();
    }
    return samples;
}

// Channel 2 as a square wave of the given count, then port B.
std::vector<SpeakerWrite> tone(uint16_t count, uint8_t port_b)
{
    return {{0, 0x43, 0xB6},
            {0, 0x42, static_cast<uint8_t>(count)},
            {0, 0x42, static_cast<uint8_t>(count >> 8)},
            {0, kB, port_b}};
}

// Port B alternating between two values every half period of the given frequency.
std::vector<SpeakerWrite> toggling(double hz, uint8_t first, uint8_t second, double seconds)
{
    std::vector<SpeakerWrite> writes;
    const double half = kClockHz / hz / 2.0;
    for (int i = 0; i * half < seconds * kClockHz; ++i) {
        writes.push_back({static_cast<uint64_t>(i * half), kB, i % 2 == 0 ? first : second});
    }
    return writes;
}

bool all_silent(const std::vector<int16_t>& samples, size_t first)
{
    return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(first), samples.end(),
                       [](int16_t s) { return s == 0; });
}

TEST(Speaker, TonesKeepTheirPitch)
{
    struct Case {
        std::string name;
        std::vector<SpeakerWrite> writes;
        double hz;
        double tolerance_hz;
    };
    const Case cases[] = {
        {"channel 2 at count 1,193", tone(1193, 0x03), 1000.0, 2.0},
        {"channel 2 at count 2,712", tone(2712, 0x03), 440.0, 1.0},
        {"channel 2 at count 4,000", tone(4000, 0x03), 298.3, 0.5},
        {"bit 1 toggled at 500 Hz, gate low", toggling(500.0, 0x02, 0x00, 1.3), 500.0, 0.5},
        {"bit 1 toggled at 1,234 Hz, other bits set", toggling(1234.0, 0xFA, 0xF8, 1.3), 1234.0, 1.0},
    };
    for (const Case& test : cases) {
        PpiDevice* ppi = start_ppi();
        const std::vector<int16_t> samples = play(ppi, test.writes, 1.3);
        // One second after the filter has settled.
        EXPECT_NEAR(testsupport::toneFrequencyHz(samples, 14400, kRateHz, kRateHz), test.hz, test.tolerance_hz)
            << test.name;
        const int16_t peak = *std::max_element(samples.begin() + 14400, samples.end());
        EXPECT_GT(peak, 4000) << test.name;
        EXPECT_LE(peak, 2 * SPEAKER_AMPLITUDE) << test.name;
    }
}

TEST(Speaker, SamplesAverageTheLevelOverTheirTime)
{
    // Switched on from silence at a clock inside a sample: that sample is the level's
    // average over its time (the filter passes the first step whole), the one before is 0.
    const double clocks_per_sample = kClockHz / kRateHz;
    for (uint64_t on_clock : {1000u, 1049u, 1090u, 50000u}) {
        PpiDevice* ppi = start_ppi();
        const std::vector<int16_t> samples = play(ppi, {{on_clock, kB, 0x02}}, 0.02);
        const auto index = static_cast<size_t>(on_clock / clocks_per_sample);
        const double high_share = ((index + 1) * clocks_per_sample - on_clock) / clocks_per_sample;
        EXPECT_EQ(samples[index - 1], 0) << on_clock;
        EXPECT_NEAR(samples[index], 2 * SPEAKER_AMPLITUDE * high_share, 1.0) << on_clock;
    }
}

TEST(Speaker, SteadyLevelsAreSilent)
{
    struct Case {
        std::string name;
        std::vector<SpeakerWrite> writes;
        size_t silent_from;  // sample
    };
    const Case cases[] = {
        {"nothing written", {}, 0},
        {"gate without data", tone(1193, 0x01), 0},
        {"data held high, gate low", {{0, kB, 0x02}}, 12000},
        {"data and gate on an unprogrammed channel", {{0, kB, 0x03}}, 12000},
        {"a tone switched off",
         [] {
             auto writes = tone(1193, 0x03);
             writes.push_back({static_cast<uint64_t>(0.2 * kClockHz), kB, 0x00});
             return writes;
         }(),
         9600 + 12000},
        {"toggling stops with the data bit high", toggling(700.0, 0x02, 0x00, 0.201), 9600 + 12000},
    };
    for (const Case& test : cases) {
        PpiDevice* ppi = start_ppi();
        const std::vector<int16_t> samples = play(ppi, test.writes, 1.0);
        ASSERT_EQ(samples.size(), kRateHz) << test.name;
        EXPECT_TRUE(all_silent(samples, test.silent_from)) << test.name;
    }
}

TEST(Speaker, ChannelTwoGateHoldsAndRestartsTheCount)
{
    PpiDevice* ppi = start_ppi();
    const PitChannel& channel = ppi->interval_timer->channels[2];
    const auto count_now = [] {
        bus_io_write(0x43, 0x80);  // latch channel 2
        const uint8_t low = bus_io_read(0x42);
        return static_cast<uint16_t>(low | bus_io_read(0x42) << 8);
    };
    run_script({"count 1,000, gate low", {out(0x43, 0xB6), out(0x42, 0xE8), out(0x42, 0x03), wait_ms(2)}}, recorder());
    EXPECT_EQ(count_now(), 1000) << "held while the gate is low";
    bus_io_write(kB, 0x01);
    run_clocks(400, 64);
    const uint16_t running = count_now();
    EXPECT_GE(running, 899);
    EXPECT_LE(running, 901);
    bus_io_write(kB, 0x00);
    run_clocks(4000, 64);
    EXPECT_EQ(count_now(), running) << "held again";
    bus_io_write(kB, 0x01);
    EXPECT_EQ(count_now(), 1000) << "the rising edge reloads";
    EXPECT_FALSE(channel.gate_low);
}

TEST(Speaker, SilentWithoutAnIntervalTimerOrRate)
{
    new_bus();
    PpiDevice* ppi = ppi_create();
    start_devices({ppi});
    ppi_set_audio_rate(ppi, kRateHz);
    EXPECT_TRUE(all_silent(play(ppi, toggling(500.0, 0x03, 0x01, 0.1), 0.1), 0));
    EXPECT_EQ(ppi_speaker_sample(nullptr), 0);

    ppi = start_ppi();
    ppi_set_audio_rate(ppi, 0);
    run_script({"tone", {out(0x43, 0xB6), out(0x42, 0xA9), out(0x42, 0x04), out(kB, 0x03), wait_ms(5)}}, recorder());
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ppi_speaker_sample(ppi), 0);
    }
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
    EXPECT_EQ(ppi->speaker.rate_hz, 44100u);
    EXPECT_FALSE(ppi->speaker.data);
    EXPECT_TRUE(ppi->interval_timer->channels[2].gate_low);
    EXPECT_EQ(ppi->dip_switches, 0x3C);
    EXPECT_EQ(ppi->sample_rate_hz, 44100u);
    EXPECT_EQ(ppi->interval_timer, static_cast<PitDevice*>(bus_device_at(2)));
    EXPECT_EQ(ppi->queue_count, 0u);
    EXPECT_FALSE(ppi->code_unread);
    run_script({"after reset", {in(kA, 0x00), in(kB, 0x10), wait_ms(5), raised(1, 1)}}, recorder());
}

}  // namespace
