// The workstation's transparency: opaque inside the monitor and unit outlines (four
// rounded boxes), fading to transparent across 4 pixels around their edges, so that
// the room shows through everywhere else.
#pragma once

#include <cstdint>

struct RoundedBox {
    float centreX = 0;
    float halfWidth = 0;
    float centreY = 0;
    float halfHeight = 0;
    float radius = 0;
};

// The signed distance from (x, y) to the box's outline: negative inside.
float roundedBoxDistance(const RoundedBox& box, float x, float y);

// The alpha byte of the artwork pixel at column x, row y of the workstation image.
uint8_t monitorMaskAlpha(float x, float y);

// Puts the mask into the alpha byte of every pixel of a 32-bit ARGB image
// (0xAARRGGBB, stride in pixels), keeping the colour bytes.
void applyMonitorMask(uint32_t* pixels, int32_t width, int32_t height, int32_t stride);
