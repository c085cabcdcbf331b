/*
 * Tones guest pixels one at a time with no shared state: each channel goes through contrast and
 * brightness, and the green phosphor mix then works on the toned result.
 */
#include "ui/screen_processing.h"

#include <algorithm>

namespace {

constexpr int32_t kBlackLevel = 24;

int32_t toneChannel(int32_t channel, const ScreenTone& tone)
{
    // With contrast 150 and brightness 50, channel 124 becomes 150 here, 174 with the black level
    // added back, then 87.
    int32_t stretched = (channel - kBlackLevel) * tone.contrast / 100;
    int32_t level = std::clamp(stretched + kBlackLevel, 0, 255);
    return std::min(tone.brightness * level / 100, 255);
}

}  // namespace

uint32_t processScreenPixel(uint32_t pixel, const ScreenTone& tone)
{
    // Tested before toning, so a dark pixel that tones down to 0 stays opaque.
    if ((pixel & 0x00FFFFFFu) == 0)
        return 0;
    int32_t red = toneChannel(static_cast<int32_t>((pixel >> 16) & 0xFF), tone);
    int32_t green = toneChannel(static_cast<int32_t>((pixel >> 8) & 0xFF), tone);
    int32_t blue = toneChannel(static_cast<int32_t>(pixel & 0xFF), tone);
    if (tone.greenPhosphor) {
        // Luminance weighted as the eye sees it, drawn in a P1 phosphor's green.
        int32_t luminance = 183 * green + 54 * red + 19 * blue;
        // The weights add up to 256, so n stays within 0 to 255.
        int32_t n = luminance >> 8;
        red = std::min(n / 7 + 3, 255);
        green = std::min(n * 13 / 10 + 10, 255);
        blue = std::min((luminance >> 9) + 7, 255);
    }
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue);
}

void processScreenPixels(uint32_t* pixels, size_t count, const ScreenTone& tone)
{
    for (size_t i = 0; i < count; ++i)
        pixels[i] = processScreenPixel(pixels[i], tone);
}
