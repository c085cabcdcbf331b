// Random port writes, video memory writes, reads and passing time against the colour
// adapter. Beyond not crashing: the picture is always 640 or 320 by 200, nothing is drawn
// outside it, every drawn pixel is a palette colour, and the status register only ever
// shows its four defined bits.
#include "pc/cga.h"
#include "pc/cga_render.h"
#include "pc/pc.h"
#include "tests/fuzz/fuzz_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

constexpr uint32_t kFrameWidth = 640;
constexpr uint32_t kFrameRows = 700;
constexpr uint32_t kPictureRows = 200;
constexpr uint32_t kUntouched = 0xDEADBEEF;  // not a 0x00RRGGBB value

uint32_t frame[kFrameWidth * kFrameRows];
uint32_t picture_width = 0;
uint32_t picture_height = 0;

void record_size(uint32_t width, uint32_t height)
{
    picture_width = width;
    picture_height = height;
}

__attribute__((no_sanitize("coverage"))) bool is_palette_color(uint32_t pixel)
{
    for (uint32_t entry = 0; entry < CGA_PALETTE_ENTRIES; ++entry) {
        if (cga_palette[entry] == pixel) {
            return true;
        }
    }
    return false;
}

// Nothing drawn beyond the rows either picture width can reach, and only palette colours
// inside them. (A plain loop over the whole frame: kept out of the coverage feedback.)
__attribute__((no_sanitize("coverage"))) bool frame_is_sound()
{
    for (uint32_t i = 0; i < kFrameWidth * kFrameRows; ++i) {
        const uint32_t pixel = frame[i];
        if (pixel != kUntouched && (i >= kFrameWidth * kPictureRows || !is_palette_color(pixel))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::fill(std::begin(frame), std::end(frame), kUntouched);
    HostDisplay display;
    display.pixels = frame;
    display.set_size = record_size;
    // The adapter alone on the bus: memory outside its window reads 0xFF.
    bus_reset_registry();
    bus_set_clock_hz(PC_CLOCK_HZ);
    bus_register(cga_create(&display), "cga");
    if (!bus_init_all() || !bus_reset_all()) {
        std::abort();
    }
    FuzzInput input(data, size);
    while (!input.empty()) {
        const uint8_t op = input.byte();
        switch (op % 6) {
        case 0:
            bus_io_write(static_cast<uint16_t>(CGA_PORT_FIRST + (op >> 4)), input.byte());
            break;
        case 1:
            bus_mem_write(CGA_MEM_FIRST + (input.word() | (op >> 4) << 16) % 0x10000, input.byte());
            break;
        case 2: {
            const uint8_t status = bus_io_read(CGA_PORT_STATUS);
            if (status & 0xF0) {
                std::abort();
            }
            bus_io_read(static_cast<uint16_t>(CGA_PORT_FIRST + (op >> 4)));
            break;
        }
        case 3:
            bus_tick_timers(1 + input.byte());  // ordinary instruction lengths
            break;
        case 4:
            for (uint32_t i = 0; i < (op >> 3); ++i) {  // up to a few frames
                bus_tick_timers(1 + input.word());
            }
            break;
        default:
            if (op == 0xFF) {
                bus_reset_all();
            }
            break;
        }
    }
    bus_tick_timers(80000);  // at least one frame end
    if (picture_height != kPictureRows || (picture_width != 640 && picture_width != 320)) {
        std::abort();
    }
    if (!frame_is_sound()) {
        std::abort();
    }
    bus_destroy_all();
    return 0;
}
