// 8255 peripheral interface: keyboard queue, DIP switches and speaker.
#include "pc/ppi.h"

namespace {

constexpr uint8_t PPI_SPEAKER_BITS = PPI_B_TIMER2_GATE | PPI_B_SPEAKER_DATA;
constexpr uint32_t PPI_CLOCK_LOW_MAX_MS = 1000;
// The keyboard resets itself when its clock line was held low this long.
constexpr uint32_t PPI_KEYBOARD_RESET_MS = 10;
constexpr int32_t PPI_TONE_CHANNEL = 2;  // its gate is port B bit 0

PpiDevice* as_ppi(Device* device)
{
    return static_cast<PpiDevice*>(device);
}

bool rising(uint8_t old_value, uint8_t new_value, uint8_t bit)
{
    return (old_value & bit) == 0 && (new_value & bit) != 0;
}

void timer_changed(void* user, int32_t channel)
{
    if (channel == PPI_TONE_CHANNEL) {
        PpiDevice* ppi = static_cast<PpiDevice*>(user);
        speaker_channel_changed(&ppi->speaker, ppi->interval_timer);
    }
}

bool ppi_init(Device* device)
{
    PpiDevice* ppi = as_ppi(device);
    bus_map_io(device, PPI_PORT_A, PPI_PORT_CONTROL);
    bus_add_timer(device, PPI_KEY_PERIOD_US);
    ppi->interval_timer = static_cast<PitDevice*>(bus_find_class(DeviceClass::IntervalTimer));
    pit_set_change_listener(ppi->interval_timer, timer_changed, ppi);
    return true;
}

bool ppi_reset(Device* device)
{
    PpiDevice* ppi = as_ppi(device);
    const uint8_t switches = ppi->dip_switches;
    const uint32_t rate_hz = ppi->sample_rate_hz;
    PitDevice* interval_timer = ppi->interval_timer;
    device_clear_state(device, sizeof(PpiDevice));
    ppi->dip_switches = switches;
    ppi->sample_rate_hz = rate_hz;
    ppi->interval_timer = interval_timer;
    // Port B is 0: channel 2's gate is low, the speaker silent.
    pit_set_gate(interval_timer, PPI_TONE_CHANNEL, false);
    speaker_reset(&ppi->speaker, interval_timer, rate_hz);
    return true;
}

uint8_t ppi_io_read(Device* device, uint16_t port)
{
    PpiDevice* ppi = as_ppi(device);
    switch (port) {
    case PPI_PORT_A:
        ppi->code_unread = false;
        return ppi->port_a;
    case PPI_PORT_B:
        // Stands in for the refresh request that firmware watches to time delays.
        ppi->port_b ^= PPI_B_REFRESH;
        return ppi->port_b;
    case PPI_PORT_C:
        return (ppi->port_b & PPI_B_HIGH_SWITCHES) ? static_cast<uint8_t>(ppi->dip_switches >> 4)
                                                   : static_cast<uint8_t>(ppi->dip_switches & 0x0F);
    default:
        return 0xFF;
    }
}

void enqueue(PpiDevice* ppi, uint8_t code)
{
    if (ppi->queue_count >= PPI_KEY_QUEUE_BYTES) {
        return;  // full: the newest byte is lost
    }
    ppi->queue[(ppi->queue_head + ppi->queue_count) % PPI_KEY_QUEUE_BYTES] = code;
    ++ppi->queue_count;
}

void ppi_io_write(Device* device, uint16_t port, uint8_t value)
{
    if (port != PPI_PORT_B) {
        return;
    }
    PpiDevice* ppi = as_ppi(device);
    const uint8_t old_value = ppi->port_b;
    if (((old_value ^ value) & PPI_SPEAKER_BITS) != 0) {
        // The gate first (it brings the timer up to date), then the data bit.
        pit_set_gate(ppi->interval_timer, PPI_TONE_CHANNEL, (value & PPI_B_TIMER2_GATE) != 0);
        speaker_set_data(&ppi->speaker, ppi->interval_timer, (value & PPI_B_SPEAKER_DATA) != 0);
    }
    if (rising(old_value, value, PPI_B_KEYBOARD_CLOCK)) {
        if (ppi->clock_low_ms >= PPI_KEYBOARD_RESET_MS) {
            enqueue(ppi, PPI_KEYBOARD_SELF_TEST_OK);
        }
        ppi->clock_low_ms = 0;
    }
    if (rising(old_value, value, PPI_B_KEYBOARD_ACK)) {
        ppi->port_a = 0;
        ppi->code_unread = false;
    }
    ppi->port_b = value;
}

// Every millisecond: the keyboard clock's low time, then at most one code for the guest,
// and only once it has taken the previous one, so no key is overwritten.
void ppi_timer(Device* device, int32_t, uint32_t)
{
    PpiDevice* ppi = as_ppi(device);
    if ((ppi->port_b & PPI_B_KEYBOARD_CLOCK) == 0 && ppi->clock_low_ms < PPI_CLOCK_LOW_MAX_MS) {
        ++ppi->clock_low_ms;
    }
    if (ppi->queue_count == 0 || ppi->code_unread) {
        return;
    }
    ppi->port_a = ppi->queue[ppi->queue_head];
    ppi->queue_head = (ppi->queue_head + 1) % PPI_KEY_QUEUE_BYTES;
    --ppi->queue_count;
    ppi->code_unread = true;
    bus_raise_irq(PPI_KEYBOARD_IRQ_LINE);
}

const DeviceOps kPpiOps = {
    .init = ppi_init,
    .reset = ppi_reset,
    .io_read = ppi_io_read,
    .io_write = ppi_io_write,
    .timer = ppi_timer,
};

}  // namespace

PpiDevice* ppi_create()
{
    PpiDevice* ppi = bus_new<PpiDevice>();
    ppi->flags = DeviceClass::Keyboard;
    ppi->dip_switches = PPI_DIP_SWITCHES;
    ppi->ops = &kPpiOps;
    return ppi;
}

void ppi_push_scancode(PpiDevice* ppi, uint8_t code)
{
    if (ppi != nullptr) {
        enqueue(ppi, code);
    }
}

void ppi_set_audio_rate(PpiDevice* ppi, uint32_t rate_hz)
{
    if (ppi != nullptr) {
        ppi->sample_rate_hz = rate_hz;
        pit_set_gate(ppi->interval_timer, PPI_TONE_CHANNEL, (ppi->port_b & PPI_B_TIMER2_GATE) != 0);
        speaker_reset(&ppi->speaker, ppi->interval_timer, rate_hz);
    }
}

int16_t ppi_speaker_sample(PpiDevice* ppi)
{
    int16_t sample = 0;
    if (ppi != nullptr) {
        speaker_render(&ppi->speaker, &sample, 1);
    }
    return sample;
}
