// The PC speaker behind port B of the peripheral interface: its input is port B bit 1
// (speaker data) AND interval-timer channel 2's output, whose gate is port B bit 0.
// Each audio sample is the average of that input over the sample's stretch of emulated
// time, so tones keep their exact pitch and a program that toggles bit 1 itself is
// heard; the result passes a DC-blocking filter, so a level that does not change is
// silent.
//
// Between two changes (a port B write, a write to channel 2, its gate) the input is a
// known function of time: constant, channel 2's periodic wave, or a one-shot's single
// edge. A change closes the running stretch: its share of each sample is added up as
// it goes, and finished samples wait in a small ring until the machine takes them. Not
// emulated: the speaker cone's own response, the channel's output before the first
// count (taken as high).
#pragma once

#include <cstdint>

struct PitDevice;

constexpr uint32_t SPEAKER_RING_SAMPLES = 8192;
constexpr int16_t SPEAKER_AMPLITUDE = 8192;  // a full swing of the input is +/- this

// The speaker input from one change to the next.
enum class SpeakerWave : uint8_t { Constant, Periodic, OneEdge };

struct Speaker {
    uint32_t rate_hz = 0;   // samples per second (0: silent)
    uint32_t clock_hz = 0;  // processor clocks per second (as at the reset)
    bool data = false;      // port B bit 1
    // The input since anchor_clocks.
    SpeakerWave wave = SpeakerWave::Constant;
    double level = 0.0;         // Constant; OneEdge before the edge
    double level_after = 0.0;   // OneEdge after the edge
    double edge_ticks = 0.0;    // OneEdge: timer ticks from the anchor to the edge
    double period_ticks = 0.0;  // Periodic: ticks per period, high for the first high_ticks
    double high_ticks = 0.0;
    double phase_ticks = 0.0;  // Periodic: position in the period at the anchor
    double ticks_per_clock = 0.0;
    double anchor_clocks = 0.0;  // clocks since origin_clock
    // Samples: sample n covers clocks [n, n + 1) x clock_hz / rate_hz after origin_clock.
    uint64_t origin_clock = 0;   // bus clock at which sample 0 begins
    uint64_t samples_built = 0;  // samples finished (in the ring or taken)
    double built_start = 0.0;    // clocks from the origin to the sample being built
    double built_clocks = 0.0;   // the sample being built is summed up to here
    double built_high_clocks = 0.0;
    uint64_t built_end_whole = 0;  // its end: whole clocks from the origin,
    uint32_t built_end_part = 0;   // and the part of one in units of 1 / rate_hz
    uint32_t step_whole = 0;       // a sample's length in the same two parts
    uint32_t step_part = 0;
    float ring[SPEAKER_RING_SAMPLES] = {};  // finished averages, oldest at ring_head
    uint32_t ring_head = 0;
    uint32_t ring_count = 0;
    // DC-blocking filter state.
    double filter_input = 0.0;
    double filter_output = 0.0;
};

// Starts the samples afresh at the current bus clock with the given rate (0: silent),
// the filter at rest; the data bit stays. timer: channel 2's timer, up to date (may be null).
void speaker_reset(Speaker* speaker, const PitDevice* timer, uint32_t rate_hz);
// Port B bit 1 changed (or may have); timer is channel 2's timer (may be null).
void speaker_set_data(Speaker* speaker, const PitDevice* timer, bool data);
// Channel 2's programming or gate changed; the timer is up to date with the bus clock.
void speaker_channel_changed(Speaker* speaker, const PitDevice* timer);
// The bus clock by which the next count samples are complete.
uint64_t speaker_clock_after(const Speaker* speaker, uint32_t count);
// The next count samples (stored when samples is not null). Samples that reach past the
// bus clock assume no change until their end.
void speaker_render(Speaker* speaker, int16_t* samples, uint32_t count);
