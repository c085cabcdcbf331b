// 8253 interval timer.
//
// A channel counts one tick at a time: from count c it reaches 0 after c ticks and the
// next tick is the terminal one, where modes 2 and 3 reload and the others stop, and
// channel 0 raises line 0. Instead of running that loop after every processor step, the
// timer converts elapsed clocks to ticks exactly and applies any number of ticks at once
// (count_down), and keeps its bus timer armed for the clock of channel 0's next terminal
// tick, so that steps in between cost the bus one compare.
#include "pc/pit.h"

#include <algorithm>

namespace {

constexpr uint16_t PIT_PORT_CHANNEL2 = 0x42;
constexpr uint8_t PIT_CHANNEL_BITS = 0x03;
constexpr int PIT_CONTROL_CHANNEL_SHIFT = 6;
constexpr uint8_t PIT_CONTROL_NO_CHANNEL = 3;  // read-back on later chips, ignored here
constexpr int PIT_CONTROL_ACCESS_SHIFT = 4;
constexpr uint8_t PIT_CONTROL_ACCESS_BITS = 0x03;
constexpr int PIT_CONTROL_MODE_SHIFT = 1;
constexpr uint8_t PIT_CONTROL_MODE_BITS = 0x07;
constexpr uint8_t PIT_MODE_ALIASES = 6;     // modes 6 and 7 are 2 and 3
constexpr uint32_t PIT_FULL_COUNT = 65536;  // a reload of 0 counts 65,536 ticks
// Longest wait between two bus timer calls when no terminal count is coming: keeps
// the clock counts far from 32-bit overflow.
constexpr uint32_t PIT_IDLE_CLOCKS = 1u << 24;

PitDevice* as_pit(Device* device)
{
    return static_cast<PitDevice*>(device);
}

bool is_periodic(uint8_t mode)
{
    return mode == PIT_MODE_RATE_GENERATOR || mode == PIT_MODE_SQUARE_WAVE;
}

uint8_t low_byte(uint16_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

uint8_t high_byte(uint16_t value)
{
    return static_cast<uint8_t>(value >> 8);
}

// Applies ticks to a channel; answers how many terminal ticks they held.
uint64_t count_down(PitChannel& channel, uint64_t ticks)
{
    if (!channel.running || ticks <= channel.count) {
        if (channel.running) {
            channel.count = static_cast<uint16_t>(channel.count - ticks);
        }
        return 0;
    }
    ticks -= uint64_t{channel.count} + 1;  // up to and including the first terminal tick
    if (!is_periodic(channel.mode)) {
        channel.count = 0;
        channel.running = false;
        return 1;
    }
    const uint64_t period = uint64_t{channel.reload} + 1;
    channel.count = static_cast<uint16_t>(channel.reload - ticks % period);
    return 1 + ticks / period;
}

// Keeps the tick fraction in units of the current processor clock.
void follow_clock_rate(PitDevice* pit, uint32_t clock_hz)
{
    if (pit->tick_clock_hz != clock_hz) {
        // fraction < old rate and both rates < 2^32: the product fits in 64 bits.
        pit->tick_fraction = pit->tick_clock_hz == 0 ? 0 : pit->tick_fraction * clock_hz / pit->tick_clock_hz;
        pit->tick_clock_hz = clock_hz;
    }
}

// Counts the ticks in clocks processor clocks on every channel.
void advance(PitDevice* pit, uint32_t clocks)
{
    const uint32_t clock_hz = bus_clock_hz();
    if (clock_hz == 0 || clocks == 0) {
        return;
    }
    follow_clock_rate(pit, clock_hz);
    const uint64_t units = pit->tick_fraction + uint64_t{clocks} * PIT_INPUT_HZ;
    const uint64_t ticks = units / clock_hz;
    pit->tick_fraction = units % clock_hz;
    if (ticks == 0) {
        return;
    }
    uint64_t terminal_counts = 0;
    for (int32_t index = 0; index < PIT_CHANNELS; ++index) {
        PitChannel& channel = pit->channels[index];
        if (!channel.gate_low || !pit_gate_holds_count(channel.mode)) {
            const uint64_t counts = count_down(channel, ticks);
            terminal_counts = index == 0 ? counts : terminal_counts;
        }
    }
    for (; terminal_counts > 0; --terminal_counts) {
        bus_raise_irq(PIT_IRQ_LINE);
    }
}

// Brings the channels up to the end of the last processor step.
void catch_up(PitDevice* pit)
{
    const uint32_t accumulated = bus_timer_accumulated(pit->timer_index);
    advance(pit, accumulated - pit->counted_clocks);
    pit->counted_clocks = accumulated;
}

// Arms the bus timer for the clock that completes channel 0's next terminal tick.
void arm_timer(PitDevice* pit)
{
    if (pit->timer_index < 0) {
        return;
    }
    uint64_t wait_clocks = PIT_IDLE_CLOCKS;
    const uint32_t clock_hz = bus_clock_hz();
    const PitChannel& channel = pit->channels[0];
    if (clock_hz != 0 && channel.running) {
        follow_clock_rate(pit, clock_hz);
        const uint64_t ticks = uint64_t{channel.count} + 1;
        const uint64_t units_needed = ticks * clock_hz - pit->tick_fraction;  // > 0
        wait_clocks = std::min(wait_clocks, (units_needed + PIT_INPUT_HZ - 1) / PIT_INPUT_HZ);
    }
    pit->armed_clocks = pit->counted_clocks + static_cast<uint32_t>(wait_clocks);
    bus_set_timer_clocks(pit->timer_index, pit->armed_clocks);
}

bool pit_init(Device* device)
{
    PitDevice* pit = as_pit(device);
    bus_map_io(device, PIT_PORT_CHANNEL0, PIT_PORT_CONTROL);
    pit->timer_index = bus_add_timer(device, 0);
    pit->counted_clocks = 0;
    arm_timer(pit);
    return true;
}

bool pit_reset(Device* device)
{
    PitDevice* pit = as_pit(device);
    const int32_t timer_index = pit->timer_index;
    const PitChangeListener listener = pit->listener;
    void* const listener_user = pit->listener_user;
    device_clear_state(device, sizeof(PitDevice));
    pit->timer_index = timer_index;
    pit->listener = listener;
    pit->listener_user = listener_user;
    // Clocks before the reset belong to the old state.
    pit->counted_clocks = bus_timer_accumulated(timer_index);
    arm_timer(pit);
    return true;
}

// The bus calls this once the armed clock is reached (cycles >= armed_clocks).
void pit_timer(Device* device, int32_t, uint32_t cycles)
{
    PitDevice* pit = as_pit(device);
    advance(pit, cycles - pit->counted_clocks);
    // The bus keeps the clocks past the threshold it fired at (none for threshold 0).
    pit->counted_clocks = pit->armed_clocks == 0 ? 0 : cycles - pit->armed_clocks;
    arm_timer(pit);
}

uint8_t read_counter(PitChannel& channel)
{
    if (channel.latch_pending > 0) {
        const uint8_t value = channel.latch_high ? high_byte(channel.latched_count) : low_byte(channel.latched_count);
        --channel.latch_pending;
        channel.latch_high = true;
        return value;
    }
    switch (channel.access) {
    case PitAccess::HighByte:
        return high_byte(channel.count);
    case PitAccess::LowThenHigh: {
        const bool high = channel.read_high;
        channel.read_high = !high;
        return high ? high_byte(channel.count) : low_byte(channel.count);
    }
    case PitAccess::LowByte:
    case PitAccess::Unprogrammed:
        break;
    }
    return low_byte(channel.count);
}

uint8_t pit_io_read(Device* device, uint16_t port)
{
    if (port > PIT_PORT_CHANNEL2) {
        return 0;  // the control register cannot be read
    }
    PitDevice* pit = as_pit(device);
    catch_up(pit);
    return read_counter(pit->channels[port & PIT_CHANNEL_BITS]);
}

void write_control(PitDevice* pit, uint8_t value)
{
    const uint8_t index = static_cast<uint8_t>(value >> PIT_CONTROL_CHANNEL_SHIFT);
    if (index == PIT_CONTROL_NO_CHANNEL) {
        return;
    }
    PitChannel& channel = pit->channels[index];
    const auto access = static_cast<PitAccess>((value >> PIT_CONTROL_ACCESS_SHIFT) & PIT_CONTROL_ACCESS_BITS);
    if (access == PitAccess::Unprogrammed) {
        // Counter latch; a latch not yet read out is kept.
        if (channel.latch_pending == 0) {
            channel.latched_count = channel.count;
            channel.latch_pending = channel.access == PitAccess::LowThenHigh ? 2 : 1;
            channel.latch_high = channel.access == PitAccess::HighByte;
        }
        return;
    }
    // A new mode does not stop the channel: it counts on with its old count and reload
    // until a count is written. BCD (bit 0) is ignored.
    channel.write_high = false;
    channel.read_high = false;
    channel.latch_pending = 0;
    channel.access = access;
    uint8_t mode = static_cast<uint8_t>((value >> PIT_CONTROL_MODE_SHIFT) & PIT_CONTROL_MODE_BITS);
    if (mode >= PIT_MODE_ALIASES) {
        mode = static_cast<uint8_t>(mode - 4);
    }
    channel.mode = mode;
}

void load_count(PitChannel& channel, uint16_t reload)
{
    channel.reload = reload == 0 ? 0xFFFF : reload;
    channel.count = channel.reload;
    channel.running = true;
}

void write_counter(PitChannel& channel, uint8_t value)
{
    switch (channel.access) {
    case PitAccess::LowByte:
        load_count(channel, static_cast<uint16_t>((channel.reload & 0xFF00) | value));
        break;
    case PitAccess::HighByte:
        load_count(channel, static_cast<uint16_t>((channel.reload & 0x00FF) | (value << 8)));
        break;
    case PitAccess::LowThenHigh:
        if (!channel.write_high) {
            // The channel waits for the high byte.
            channel.reload = static_cast<uint16_t>((channel.reload & 0xFF00) | value);
            channel.running = false;
            channel.write_high = true;
        } else {
            channel.write_high = false;
            load_count(channel, static_cast<uint16_t>((channel.reload & 0x00FF) | (value << 8)));
        }
        break;
    case PitAccess::Unprogrammed:
        break;
    }
}

void pit_io_write(Device* device, uint16_t port, uint8_t value)
{
    PitDevice* pit = as_pit(device);
    catch_up(pit);
    const int32_t channel = port == PIT_PORT_CONTROL ? value >> PIT_CONTROL_CHANNEL_SHIFT : port & PIT_CHANNEL_BITS;
    if (port == PIT_PORT_CONTROL) {
        write_control(pit, value);
    } else {
        write_counter(pit->channels[channel], value);
    }
    arm_timer(pit);
    if (pit->listener != nullptr && channel < PIT_CHANNELS) {
        pit->listener(pit->listener_user, channel);
    }
}

const DeviceOps kPitOps = {
    .init = pit_init,
    .reset = pit_reset,
    .io_read = pit_io_read,
    .io_write = pit_io_write,
    .timer = pit_timer,
};

}  // namespace

PitDevice* pit_create()
{
    PitDevice* pit = bus_new<PitDevice>();
    pit->flags = DeviceClass::IntervalTimer;
    pit->ops = &kPitOps;
    return pit;
}

double pit_channel_frequency(const PitDevice* pit, int32_t channel)
{
    if (pit == nullptr || channel < 0 || channel >= PIT_CHANNELS) {
        return 0.0;
    }
    const uint16_t reload = pit->channels[channel].reload;
    return static_cast<double>(PIT_INPUT_HZ) / (reload == 0 ? PIT_FULL_COUNT : reload);
}

bool pit_gate_holds_count(uint8_t mode)
{
    return mode == PIT_MODE_INTERRUPT_ON_COUNT || mode == PIT_MODE_RATE_GENERATOR || mode == PIT_MODE_SQUARE_WAVE ||
           mode == PIT_MODE_SOFTWARE_STROBE;
}

void pit_set_gate(PitDevice* pit, int32_t channel_index, bool high)
{
    if (pit == nullptr || channel_index < 0 || channel_index >= PIT_CHANNELS) {
        return;
    }
    catch_up(pit);
    PitChannel& channel = pit->channels[channel_index];
    const bool rising = channel.gate_low && high;
    channel.gate_low = !high;
    // A rising gate restarts the count in the modes it triggers (1, 2, 3 and 5), once a
    // count has been written.
    if (rising && !(channel.mode == PIT_MODE_INTERRUPT_ON_COUNT || channel.mode == PIT_MODE_SOFTWARE_STROBE) &&
        channel.access != PitAccess::Unprogrammed && !channel.write_high) {
        channel.count = channel.reload;
        channel.running = true;
    }
    arm_timer(pit);
    if (pit->listener != nullptr) {
        pit->listener(pit->listener_user, channel_index);
    }
}

void pit_set_change_listener(PitDevice* pit, PitChangeListener listener, void* user)
{
    if (pit != nullptr) {
        pit->listener = listener;
        pit->listener_user = user;
    }
}
