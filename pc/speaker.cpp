// PC speaker: the input level over time, averaged per sample, then DC-blocked.
#include "pc/speaker.h"

#include "pc/bus.h"
#include "pc/pit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kToneChannel = 2;
// Pole of the DC-blocking filter: about 7.6 Hz at 48 kHz, below any tone, so a steady
// level fades to exact silence within a quarter of a second.
constexpr double kFilterPole = 0.999;
// Filter outputs this small are silence (and keep the state out of denormal numbers).
constexpr double kFilterFloor = 1e-3;

// Clocks since the speaker's origin at the bus clock, never before what was summed up
// already (a sample rendered ahead of the clock assumed no change until its end).
double now_clocks(const Speaker* speaker)
{
    const double now = static_cast<double>(bus_clock_count() - speaker->origin_clock);
    return std::max(now, speaker->built_clocks);
}

// Clocks from the origin to the end of sample n.
double sample_end(const Speaker* speaker, uint64_t n)
{
    const uint64_t scaled = (n + 1) * speaker->clock_hz;
    return static_cast<double>(scaled / speaker->rate_hz) +
           static_cast<double>(scaled % speaker->rate_hz) / speaker->rate_hz;
}

double built_end(const Speaker* speaker)
{
    return static_cast<double>(speaker->built_end_whole) +
           static_cast<double>(speaker->built_end_part) / speaker->rate_hz;
}

// Moves the sample being built on to the next one.
void next_sample(Speaker* speaker, double end)
{
    ++speaker->samples_built;
    speaker->built_start = end;
    speaker->built_high_clocks = 0.0;
    speaker->built_end_whole += speaker->step_whole;
    speaker->built_end_part += speaker->step_part;
    if (speaker->built_end_part >= speaker->rate_hz) {
        speaker->built_end_part -= speaker->rate_hz;
        ++speaker->built_end_whole;
    }
}

// High ticks of a periodic wave from phase 0 to theta.
double periodic_high_ticks(const Speaker* speaker, double theta)
{
    const double periods = std::floor(theta / speaker->period_ticks);
    const double within = theta - periods * speaker->period_ticks;
    return periods * speaker->high_ticks + std::min(within, speaker->high_ticks);
}

// Clocks the input is high between a and b (clocks since the origin, a <= b).
double high_clocks(const Speaker* speaker, double a, double b)
{
    switch (speaker->wave) {
    case SpeakerWave::Constant:
        return speaker->level * (b - a);
    case SpeakerWave::OneEdge: {
        const double edge = speaker->anchor_clocks + speaker->edge_ticks / speaker->ticks_per_clock;
        const double split = std::clamp(edge, a, b);
        return speaker->level * (split - a) + speaker->level_after * (b - split);
    }
    case SpeakerWave::Periodic: {
        const double theta_a = speaker->phase_ticks + (a - speaker->anchor_clocks) * speaker->ticks_per_clock;
        const double theta_b = speaker->phase_ticks + (b - speaker->anchor_clocks) * speaker->ticks_per_clock;
        return (periodic_high_ticks(speaker, theta_b) - periodic_high_ticks(speaker, theta_a)) /
               speaker->ticks_per_clock;
    }
    }
    return 0.0;
}

void push_sample(Speaker* speaker, float average)
{
    if (speaker->ring_count == SPEAKER_RING_SAMPLES) {
        // Nobody took the samples: the oldest one goes.
        speaker->ring_head = (speaker->ring_head + 1) % SPEAKER_RING_SAMPLES;
        --speaker->ring_count;
    }
    speaker->ring[(speaker->ring_head + speaker->ring_count) % SPEAKER_RING_SAMPLES] = average;
    ++speaker->ring_count;
}

// Adds the input up to t (clocks since the origin), finishing the samples that end by then.
void sum_up_to(Speaker* speaker, double t)
{
    if (speaker->rate_hz == 0 || speaker->clock_hz == 0) {
        return;
    }
    for (;;) {
        const double end = built_end(speaker);
        const double stop = std::min(t, end);
        if (stop > speaker->built_clocks) {
            speaker->built_high_clocks += high_clocks(speaker, speaker->built_clocks, stop);
            speaker->built_clocks = stop;
        }
        if (t < end) {
            return;
        }
        push_sample(speaker, static_cast<float>(speaker->built_high_clocks / (end - speaker->built_start)));
        next_sample(speaker, end);
    }
}

void set_constant(Speaker* speaker, double level)
{
    speaker->wave = SpeakerWave::Constant;
    speaker->level = level;
}

// The input from now on: speaker data AND channel 2's output as the channel stands now.
void follow_input(Speaker* speaker, const PitDevice* timer)
{
    speaker->anchor_clocks = now_clocks(speaker);
    if (!speaker->data || timer == nullptr || speaker->clock_hz == 0) {
        set_constant(speaker, 0.0);
        return;
    }
    const PitChannel& channel = timer->channels[kToneChannel];
    const uint8_t mode = channel.mode;
    const bool one_edge_mode = mode == PIT_MODE_INTERRUPT_ON_COUNT || mode == PIT_MODE_ONE_SHOT;
    if (!channel.running) {
        // Stopped: low while a one-shot waits for its terminal count, else high.
        set_constant(speaker, one_edge_mode && channel.count != 0 ? 0.0 : 1.0);
        return;
    }
    if (channel.gate_low && pit_gate_holds_count(mode)) {
        // A low gate forces the output of modes 2 and 3 high; a one-shot holds low.
        set_constant(speaker, mode == PIT_MODE_INTERRUPT_ON_COUNT ? 0.0 : 1.0);
        return;
    }
    speaker->ticks_per_clock = static_cast<double>(PIT_INPUT_HZ) / speaker->clock_hz;
    const double tick_done =
        timer->tick_clock_hz == 0 ? 0.0 : static_cast<double>(timer->tick_fraction) / timer->tick_clock_hz;
    if (one_edge_mode) {
        // Low until the terminal tick, the (count + 1)th from the count now.
        speaker->wave = SpeakerWave::OneEdge;
        speaker->level = 0.0;
        speaker->level_after = 1.0;
        speaker->edge_ticks = static_cast<double>(channel.count) + 1.0 - tick_done;
        return;
    }
    if (mode != PIT_MODE_RATE_GENERATOR && mode != PIT_MODE_SQUARE_WAVE) {
        set_constant(speaker, 1.0);  // the strobes' one-tick pulse is not heard
        return;
    }
    // The count runs reload, ..., 0, then reloads: reload + 1 ticks a period. A square
    // wave is high for the first half (the longer half of an odd period); a rate
    // generator is low for the last tick only.
    const double period = static_cast<double>(channel.reload) + 1.0;
    speaker->wave = SpeakerWave::Periodic;
    speaker->period_ticks = period;
    speaker->high_ticks = mode == PIT_MODE_SQUARE_WAVE ? std::ceil(period / 2.0) : period - 1.0;
    speaker->phase_ticks = static_cast<double>(channel.reload - channel.count) + tick_done;
}

int16_t filtered(Speaker* speaker, double average)
{
    const double input = 2.0 * SPEAKER_AMPLITUDE * average;
    if (input == speaker->filter_input && speaker->filter_output == 0.0) {
        return 0;  // at rest
    }
    double output = input - speaker->filter_input + kFilterPole * speaker->filter_output;
    if (std::fabs(output) < kFilterFloor) {
        output = 0.0;
    }
    speaker->filter_input = input;
    speaker->filter_output = output;
    return static_cast<int16_t>(std::lround(std::clamp(output, -32768.0, 32767.0)));
}

// Whether every sample from the next one on is 0 until the input changes: no sample
// waits, none is partly built, the input is constant and the filter rests at it.
bool silent_from_here(const Speaker* speaker)
{
    return speaker->ring_count == 0 && speaker->wave == SpeakerWave::Constant &&
           speaker->built_clocks == speaker->built_start && speaker->filter_output == 0.0 &&
           speaker->filter_input == 2.0 * SPEAKER_AMPLITUDE * speaker->level;
}

// Takes count samples as built and taken, without summing them up.
void skip_samples(Speaker* speaker, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        next_sample(speaker, built_end(speaker));
    }
    speaker->built_clocks = speaker->built_start;
}

}  // namespace

void speaker_reset(Speaker* speaker, const PitDevice* timer, uint32_t rate_hz)
{
    const bool data = speaker->data;
    *speaker = Speaker{};
    speaker->data = data;
    speaker->rate_hz = rate_hz;
    speaker->clock_hz = bus_clock_hz();
    speaker->origin_clock = bus_clock_count();
    if (rate_hz != 0) {
        speaker->step_whole = speaker->clock_hz / rate_hz;
        speaker->step_part = speaker->clock_hz % rate_hz;
        speaker->built_end_whole = speaker->step_whole;
        speaker->built_end_part = speaker->step_part;
    }
    follow_input(speaker, timer);
}

void speaker_set_data(Speaker* speaker, const PitDevice* timer, bool data)
{
    sum_up_to(speaker, now_clocks(speaker));
    speaker->data = data;
    follow_input(speaker, timer);
}

void speaker_channel_changed(Speaker* speaker, const PitDevice* timer)
{
    sum_up_to(speaker, now_clocks(speaker));
    follow_input(speaker, timer);
}

uint64_t speaker_clock_after(const Speaker* speaker, uint32_t count)
{
    if (speaker->rate_hz == 0) {
        return bus_clock_count();
    }
    const uint64_t taken = speaker->samples_built - speaker->ring_count;
    const uint64_t scaled = (taken + count) * speaker->clock_hz;
    return speaker->origin_clock + (scaled + speaker->rate_hz - 1) / speaker->rate_hz;
}

void speaker_render(Speaker* speaker, int16_t* samples, uint32_t count)
{
    if (speaker->rate_hz == 0 || speaker->clock_hz == 0 || count == 0) {
        if (samples != nullptr) {
            std::fill(samples, samples + count, int16_t{0});
        }
        return;
    }
    if (silent_from_here(speaker)) {
        // Nothing changed since the last sample and the filter is at rest.
        skip_samples(speaker, count);
        if (samples != nullptr) {
            std::fill(samples, samples + count, int16_t{0});
        }
        return;
    }
    // At most a ring's worth at a time, so that none is dropped.
    while (count > 0) {
        const uint32_t part = std::min(count, SPEAKER_RING_SAMPLES);
        const uint64_t taken = speaker->samples_built - speaker->ring_count;
        sum_up_to(speaker, sample_end(speaker, taken + part - 1));
        for (uint32_t i = 0; i < part; ++i) {
            const int16_t sample = filtered(speaker, speaker->ring[speaker->ring_head]);
            speaker->ring_head = (speaker->ring_head + 1) % SPEAKER_RING_SAMPLES;
            --speaker->ring_count;
            if (samples != nullptr) {
                *samples++ = sample;
            }
        }
        count -= part;
    }
}
