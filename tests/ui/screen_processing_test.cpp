// The emulated screen's tone: contrast, brightness, green phosphor, transparent black.
#include "ui/screen_processing.h"

#include <gtest/gtest.h>

TEST(ScreenProcessing, ToneTable)
{
    struct Case {
        uint32_t pixel;
        ScreenTone tone;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00000000, {100, 100, false}, 0x00000000},  // black shows the glass
        {0x00000000, {150, 125, true}, 0x00000000},
        {0x00000001, {100, 100, false}, 0xFF000001},  // not black: opaque, unchanged at 100/100
        {0x00AA5500, {100, 100, false}, 0xFFAA5500},
        {0x00C8C8C8, {150, 125, false}, 0xFFFFFFFF},  // 200: t = 264, v = 255, y = min(318, 255)
        {0x00000100, {50, 100, false}, 0xFF0C0D0C},   // contrast 50: 0 -> t = -12, v = 12; 1 -> -11, 13
        {0x00FFFFFF, {100, 100, true}, 0xFF27FF86},   // white in green: red 39, green 255, blue 134
        {0x00FFFFFF, {100, 50, false}, 0xFF7F7F7F},
        {0x00FFFFFF, {100, 125, false}, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processScreenPixel(c.pixel, c.tone), c.expected) << std::hex << c.pixel;
}

TEST(ScreenProcessing, ProcessesACopyInPlace)
{
    uint32_t pixels[3] = {0, 0x00AA5500, 0x00FFFFFF};
    processScreenPixels(pixels, 3, {100, 100, false});
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[1], 0xFFAA5500u);
    EXPECT_EQ(pixels[2], 0xFFFFFFFFu);
}
