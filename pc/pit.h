// 8253 programmable interval timer: three 16-bit down-counters on the PC's 1.193181 MHz
// timer clock. Channel 0 raises interrupt line 0, channel 1 is free (memory refresh on
// the real machine), channel 2's reload value sets the speaker tone.
//
// Emulated: control words, counter latch, the three access modes, modes 0-5 reduced to
// periodic (2, 3) and one-shot (0, 1, 4, 5) counting; a period is reload + 1 ticks.
// Not emulated: BCD counting, gate inputs and output pins (nothing reads a channel's
// output; port 0x61's gate bit does not start channel 2), read-back of the status.
//
// Counting runs on emulated processor clocks but is computed, not ticked: the channels
// are brought up to date in one step when a port is accessed, and the bus timer is
// armed for the exact clock of channel 0's next terminal count. The result equals
// counting tick by tick after every processor step.
#pragma once

#include "pc/bus.h"

#include <cstdint>

constexpr uint16_t PIT_PORT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_PORT_CONTROL = 0x43;
constexpr int32_t PIT_CHANNELS = 3;
constexpr uint32_t PIT_INPUT_HZ = 1193181;  // timer ticks per second (0.8380958 us each)
constexpr int32_t PIT_IRQ_LINE = 0;         // raised by channel 0

// How the counter's two bytes are read and written (control word bits 4-5).
enum class PitAccess : uint8_t { Unprogrammed = 0, LowByte = 1, HighByte = 2, LowThenHigh = 3 };

struct PitChannel {
    bool running = false;
    bool write_high = false;  // the next byte of a low-then-high load is the high byte
    bool read_high = false;   // the next byte of a low-then-high read is the high byte
    uint8_t latch_pending = 0;  // latched bytes still to be read
    bool latch_high = false;    // the next latched byte is the high byte
    uint16_t count = 0;         // live counter
    uint16_t latched_count = 0;
    uint16_t reload = 0;  // programmed count (0 only before programming)
    PitAccess access = PitAccess::Unprogrammed;
    uint8_t mode = 0;  // 0-5
};

struct PitDevice : Device {
    PitChannel channels[PIT_CHANNELS] = {};
    // Part of a timer tick not yet counted, in units of 1 / tick_clock_hz ticks: the
    // exact form of a microsecond accumulator (a processor clock is PIT_INPUT_HZ such
    // units), so that counting in bulk and clock by clock agree to the unit.
    uint64_t tick_fraction = 0;
    uint32_t tick_clock_hz = 0;  // processor clock the fraction is kept in
    int32_t timer_index = -1;    // the bus timer that brings the counters up to date
    uint32_t counted_clocks = 0;  // part of that timer's accumulated clocks already counted
    uint32_t armed_clocks = 0;    // the timer's threshold as last set
};

// The timer from the arena, class IntervalTimer.
PitDevice* pit_create();
// Tone of a channel in Hz: PIT_INPUT_HZ / reload (a reload of 0 counts as 65,536);
// 0.0 for a channel other than 0-2.
double pit_channel_frequency(const PitDevice* pit, int32_t channel);
