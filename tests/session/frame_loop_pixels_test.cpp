/*
 * Checks that samePixels finds a single differing pixel wherever it lies and takes equal contents
 * in two separate buffers as the same.
 */
#include "session/frame_loop_pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SamePixels, OneChangedPixelAnywhereMakesADifferentPicture)
{
    struct Case {
        size_t count;
        size_t changed;
    };
    // A full frame's first and last pixels, both sides of a block edge, a short tail.
    const Case cases[] = {{640 * 200, 0},
                          {640 * 200, 255},
                          {640 * 200, 256},
                          {640 * 200, 640 * 200 - 1},
                          {640 * 200, 640 * 100 + 3},
                          {256 + 7, 256 + 6},
                          {5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pixels, changed at " + std::to_string(c.changed));
        const std::vector<uint32_t> shown(c.count, 0x00AA5500);
        std::vector<uint32_t> next = shown;
        EXPECT_TRUE(samePixels(next.data(), shown.data(), c.count));
        // Only the lowest bit changes, 0x00AA5500 to 0x00AA5501, so a comparison that ignored
        // small differences would fail here.
        next[c.changed] ^= 0x00000001;
        EXPECT_FALSE(samePixels(next.data(), shown.data(), c.count));
    }
    // With a count of zero nothing may be read, so null pointers are allowed.
    EXPECT_TRUE(samePixels(nullptr, nullptr, 0));
}

}  // namespace
