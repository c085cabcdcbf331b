// 8253 programmable interval timer: three 16-bit down-counters on the PC's 1.193181 MHz
// timer clock. Channel 0 raises interrupt line 0, channel 1 is free (memory refresh on
// the real machine), channel 2's reload value sets the speaker tone.
//
// Emulated: control words, counter latch, the three access modes, modes 0-5 reduced to
// periodic (2, 3) and one-shot (0, 1, 4, 5) counting; a period is reload + 1 ticks.
// Gates: channels 0 and 1 are tied high; channel 2's gate is port B bit 0 (pit_set_gate):
// low, it holds the count in modes 0, 2, 3 and 4, and a rising edge restarts the count
// in modes 1, 2, 3 and 5. Not emulated: BCD counting, output pins (the speaker works out
// channel 2's output from the channel's state), read-back of the status.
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

// Counting modes.
constexpr uint8_t PIT_MODE_INTERRUPT_ON_COUNT = 0;
constexpr uint8_t PIT_MODE_ONE_SHOT = 1;
constexpr uint8_t PIT_MODE_RATE_GENERATOR = 2;
constexpr uint8_t PIT_MODE_SQUARE_WAVE = 3;
constexpr uint8_t PIT_MODE_SOFTWARE_STROBE = 4;
constexpr uint8_t PIT_MODE_HARDWARE_STROBE = 5;

// How the counter's two bytes are read and written (control word bits 4-5).
enum class PitAccess : uint8_t { Unprogrammed = 0, LowByte = 1, HighByte = 2, LowThenHigh = 3 };

struct PitChannel {
    bool running = false;
    bool write_high = false;    // the next byte of a low-then-high load is the high byte
    bool read_high = false;     // the next byte of a low-then-high read is the high byte
    uint8_t latch_pending = 0;  // latched bytes still to be read
    bool latch_high = false;    // the next latched byte is the high byte
    uint16_t count = 0;         // live counter
    uint16_t latched_count = 0;
    uint16_t reload = 0;  // programmed count (0 only before programming)
    PitAccess access = PitAccess::Unprogrammed;
    uint8_t mode = 0;       // 0-5
    bool gate_low = false;  // the gate input (high unless set low)
};

// Called after a write or a gate change altered a channel's programming, with the
// channel's count up to date.
using PitChangeListener = void (*)(void* user, int32_t channel);

struct PitDevice : Device {
    PitChannel channels[PIT_CHANNELS] = {};
    // Part of a timer tick not yet counted, in units of 1 / tick_clock_hz ticks: the
    // exact form of a microsecond accumulator (a processor clock is PIT_INPUT_HZ such
    // units), so that counting in bulk and clock by clock agree to the unit.
    uint64_t tick_fraction = 0;
    uint32_t tick_clock_hz = 0;            // processor clock the fraction is kept in
    int32_t timer_index = -1;              // the bus timer that brings the counters up to date
    uint32_t counted_clocks = 0;           // part of that timer's accumulated clocks already counted
    uint32_t armed_clocks = 0;             // the timer's threshold as last set
    PitChangeListener listener = nullptr;  // kept across resets
    void* listener_user = nullptr;
};

// The timer from the arena, class IntervalTimer.
PitDevice* pit_create();
// Tone of a channel in Hz: PIT_INPUT_HZ / reload (a reload of 0 counts as 65,536);
// 0.0 for a channel other than 0-2.
double pit_channel_frequency(const PitDevice* pit, int32_t channel);
// Brings the channels up to the bus clock, then sets a channel's gate input.
void pit_set_gate(PitDevice* pit, int32_t channel, bool high);
void pit_set_change_listener(PitDevice* pit, PitChangeListener listener, void* user);
// Whether a gate that is low holds the count in this mode (0, 2, 3 and 4).
bool pit_gate_holds_count(uint8_t mode);
