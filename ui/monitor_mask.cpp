/*
 * Computes the alpha of the workstation image from the distance to the nearest of four rounded
 * boxes, and writes it into the pixels.
 */
#include "ui/monitor_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

// Each row is centre x, half width, centre y, half height, radius: the monitor spans x 281 to 1224
// and y 24 to 674.
constexpr std::array<RoundedBox, 4> kMonitorBoxes = {{
    {752.5f, 471.5f, 349, 325, 22},  // monitor
    {751.5f, 509.5f, 833, 145, 28},  // system unit
    {758, 451, 684, 18, 8},          // monitor stand
    {770, 410, 981, 18, 14},         // feet
}};

}  // namespace

float roundedBoxDistance(const RoundedBox& box, float x, float y)
{
    // Measured from the box shrunk by its radius; at the monitor's centre the result is -303 - 22
    // = -325.
    float qx = std::fabs(x - box.centreX) - box.halfWidth + box.radius;
    float qy = std::fabs(y - box.centreY) - box.halfHeight + box.radius;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - box.radius;
}

uint8_t monitorMaskAlpha(float x, float y)
{
    float distance = roundedBoxDistance(kMonitorBoxes[0], x, y);
    for (size_t i = 1; i < kMonitorBoxes.size(); ++i)
        distance = std::min(distance, roundedBoxDistance(kMonitorBoxes[i], x, y));
    // Distance -2 gives full coverage, 0 gives half (alpha 128), and 2 gives none.
    float coverage = std::clamp((2.0f - distance) * 0.25f, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(coverage * 255.0f));
}

void applyMonitorMask(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t alpha = monitorMaskAlpha(static_cast<float>(x), static_cast<float>(y));
            row[x] = (row[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}
