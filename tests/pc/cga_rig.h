// The machine layer with Main Memory and the colour adapter on a host frame buffer; the
// test drives the clock by hand or runs the processor.
#pragma once

#include "pc/cga.h"

#include <cstdint>
#include <vector>

namespace cgatest {

constexpr uint32_t kTickClocks = 76;  // 16 us at 4,772,726 Hz
constexpr uint32_t kLineClocks = kTickClocks * CGA_TICKS_PER_LINE;
constexpr uint32_t kFrameClocks = kTickClocks * CGA_TICKS_PER_FRAME;
constexpr uint32_t kBlinkClocks = 1590907;  // 333,333 us at 4,772,726 Hz

class CgaRig {
public:
    // Builds, initialises and resets the bus; without a display the adapter has no frame.
    explicit CgaRig(bool with_display = true);
    ~CgaRig();
    CgaRig(const CgaRig&) = delete;
    CgaRig& operator=(const CgaRig&) = delete;

    CgaDevice* cga() const { return cga_; }

    // Ticks the device timers as if processor steps of at most step clocks ran.
    void advance(uint64_t clocks, uint32_t step = 64);
    // Runs the processor for at least the clocks.
    void run(uint64_t clocks);
    // Clocks ticked since the bus was built.
    uint64_t now() const;
    // Advances to the next end of a frame (the raster started at line 0 when built).
    void to_frame_end();

    void out(uint16_t port, uint8_t value) const;
    uint8_t in(uint16_t port) const;
    void crtc(uint8_t index, uint8_t value) const;
    void poke(uint32_t offset, uint8_t value) const;  // video memory offset through the bus
    void poke_cell(uint32_t cell, uint8_t glyph, uint8_t attribute) const;

    // The picture as the host sees it: width x height, stride = width.
    uint32_t width() const;
    uint32_t height() const;
    uint32_t pixel(uint32_t x, uint32_t y) const;
    std::vector<uint32_t> picture() const;
    // The host frame buffer (640 x 700 entries), whatever the picture size.
    const uint32_t* frame() const;
    void clear_frame() const;

private:
    CgaDevice* cga_ = nullptr;
};

}  // namespace cgatest
