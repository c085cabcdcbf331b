/*
 * Builds an emulated machine around a colour adapter that draws into a fixed host buffer, and lets
 * tests move its clock, reach its ports and memory over the bus, and read back the pixels. The
 * buffer and the reported picture size are file-level state shared by every rig, so rigs must live
 * one after another, not side by side. The adapter is registered after pc_create and before
 * pc_init.
 */
#include "tests/pc/cga_rig.h"

#include "pc/pc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cgatest {

namespace {

constexpr uint32_t kFrameWidth = 640;
constexpr uint32_t kFrameHeight = 700;
uint32_t frame_buffer[kFrameWidth * kFrameHeight];
uint32_t picture_width = 0;
uint32_t picture_height = 0;

void record_size(uint32_t width, uint32_t height)
{
    picture_width = width;
    picture_height = height;
}

}  // namespace

CgaRig::CgaRig(bool with_display)
{
    std::fill(std::begin(frame_buffer), std::end(frame_buffer), 0u);
    picture_width = 0;
    picture_height = 0;
    HostDisplay display;
    if (with_display) {
        display.pixels = frame_buffer;
        display.set_size = record_size;
    }
    EXPECT_TRUE(pc_create());
    cga_ = cga_create(&display);
    EXPECT_GE(bus_register(cga_, "cga"), 0);
    EXPECT_TRUE(pc_init());
}

CgaRig::~CgaRig()
{
    pc_destroy();
}

void CgaRig::advance(uint64_t clocks, uint32_t step)
{
    while (clocks > 0) {
        // The minimum is taken in 64 bits before narrowing. 200 clocks at step 64 tick as 64, 64,
        // 64 and 8; a step of 0 would never finish.
        const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(clocks, step));
        bus_tick_timers(chunk);
        clocks -= chunk;
    }
}

void CgaRig::run(uint64_t clocks)
{
    constexpr uint32_t kSlice = 80000;  // about one host frame of emulated time
    while (clocks > 0) {
        const auto slice = static_cast<uint32_t>(std::min<uint64_t>(clocks, kSlice));
        const uint32_t ran = cpu_run(slice);
        // The processor may overshoot its slice, so the subtraction is capped: 5 clocks left and 9
        // run give 0 instead of wrapping round.
        clocks -= std::min<uint64_t>(clocks, ran);
    }
}

uint64_t CgaRig::now() const
{
    return bus_clock_count();
}

void CgaRig::to_frame_end()
{
    // On an exact frame boundary the remainder is 0, so this advances one whole frame rather than
    // nothing.
    advance(kFrameClocks - now() % kFrameClocks);
}

void CgaRig::out(uint16_t port, uint8_t value) const
{
    bus_io_write(port, value);
}

uint8_t CgaRig::in(uint16_t port) const
{
    return bus_io_read(port);
}

void CgaRig::crtc(uint8_t index, uint8_t value) const
{
    bus_io_write(0x3D4, index);
    bus_io_write(0x3D5, value);
}

void CgaRig::poke(uint32_t offset, uint8_t value) const
{
    bus_mem_write(CGA_MEM_FIRST + offset, value);
}

void CgaRig::poke_cell(uint32_t cell, uint8_t glyph, uint8_t attribute) const
{
    poke(cell * 2, glyph);
    poke(cell * 2 + 1, attribute);
}

uint32_t CgaRig::width() const
{
    return picture_width;
}

uint32_t CgaRig::height() const
{
    return picture_height;
}

uint32_t CgaRig::pixel(uint32_t x, uint32_t y) const
{
    return frame_buffer[y * picture_width + x];
}

std::vector<uint32_t> CgaRig::picture() const
{
    return std::vector<uint32_t>(frame_buffer, frame_buffer + picture_width * picture_height);
}

const uint32_t* CgaRig::frame() const
{
    return frame_buffer;
}

void CgaRig::clear_frame() const
{
    std::fill(std::begin(frame_buffer), std::end(frame_buffer), 0u);
}

}  // namespace cgatest
