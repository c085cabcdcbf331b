// The emulated screen as an old monitor shows it: contrast and brightness around a
// black level of 24, optional green phosphor; pure black becomes transparent so that
// the artwork's monitor glass shows through.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenTone {
    int32_t contrast = 100;    // percent
    int32_t brightness = 100;  // percent
    bool greenPhosphor = true;
};

// One guest pixel 0x00RRGGBB to the 32-bit ARGB pixel drawn.
uint32_t processScreenPixel(uint32_t pixel, const ScreenTone& tone);

// Processes count pixels in place (a private copy of the frame).
void processScreenPixels(uint32_t* pixels, size_t count, const ScreenTone& tone);
