// Random port traffic, emulated time, host key bytes, interrupt requests and resets
// against the chipset: nothing may crash, and every answer stays in its range.
#include "pc/bus.h"
#include "pc/chipset.h"
#include "pc/pc.h"
#include "pc/ppi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint16_t kPorts[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                               0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x20, 0x21, 0x40, 0x41, 0x42, 0x43,
                               0x60, 0x61, 0x62, 0x63, 0x80, 0x81, 0x82, 0x83, 0x84, 0x87, 0x8F};

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A bare bus (no Main Memory to fill): a device without operations owns what the
    // chipset leaves unclaimed.
    bus_reset_registry();
    bus_set_clock_hz(PC_CLOCK_HZ);
    bus_register(bus_new<Device>(), nullptr);
    pc_register_chipset("chipset");
    require(bus_init_all() && bus_reset_all());
    auto* ppi = static_cast<PpiDevice*>(bus_find_class(DeviceClass::Keyboard));
    ppi_set_audio_rate(ppi, 48000);
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint8_t a = data[i + 1];
        const uint8_t b = data[i + 2];
        const uint16_t port = kPorts[a % (sizeof kPorts / sizeof kPorts[0])];
        switch (data[i] % 9) {
        case 0:
            bus_io_write(port, b);
            break;
        case 1:
            bus_io_read(port);
            break;
        case 2:
            bus_tick_timers(uint32_t{a} << 8 | b);
            break;
        case 3:
            bus_tick_timers(b & 7);
            break;
        case 4:
            ppi_push_scancode(ppi, b);
            break;
        case 5: {
            const int32_t vector = bus_int_ack();
            require(vector >= -1 && vector <= 255);
            break;
        }
        case 6: {
            const int16_t sample = ppi_speaker_sample(ppi);
            require(sample >= -2 * SPEAKER_AMPLITUDE && sample <= 2 * SPEAKER_AMPLITUDE);
            break;
        }
        case 7:
            bus_raise_irq(static_cast<int8_t>(b));
            break;
        default:
            if (a & 1) {
                bus_set_clock_hz(b == 0 ? 0 : PC_CLOCK_HZ / b);
            } else {
                require(bus_reset_all());
            }
            break;
        }
    }
    bus_destroy_all();
    return 0;
}
