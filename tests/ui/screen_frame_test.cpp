// The frame the window shows: a malformed frame keeps the last good one.
#include "ui/screen_frame.h"

#include <gtest/gtest.h>

namespace {

// The pixel count is a separate argument so that a status can contradict its own width and height.
MachineStatus frameStatus(uint32_t width, uint32_t height, size_t count, uint32_t pixel)
{
    MachineStatus status;
    status.frameWidth = width;
    status.frameHeight = height;
    status.framePixels.assign(count, pixel);
    return status;
}

}  // namespace

TEST(ScreenFrame, KeepsTheLastFrameWhosePixelCountMatchesItsSize)
{
    ScreenFrame frame;
    EXPECT_TRUE(frame.empty());
    // take returns true when the shown picture changes, and false for a repeat or a rejected
    // frame.
    EXPECT_TRUE(frame.take(frameStatus(640, 200, 640 * 200, 0xAAAAAA)));
    EXPECT_FALSE(frame.take(frameStatus(640, 200, 640 * 200, 0xAAAAAA))) << "the same picture again";
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.width(), 640u);

    // One pixel short of 128,000; enough pixels but for another width; and a size whose product,
    // 2^32, does not fit in 32 bits, with just 16 pixels behind it. None may disturb the 640 x 200
    // frame already held.
    for (const MachineStatus& bad :
         {frameStatus(640, 200, 640 * 200 - 1, 0x111111), frameStatus(320, 200, 640 * 200, 0x111111),
          frameStatus(0x10000, 0x10000, 16, 0x111111)}) {
        EXPECT_FALSE(frame.take(bad));
        EXPECT_EQ(frame.width(), 640u);
        EXPECT_EQ(frame.height(), 200u);
        ASSERT_EQ(frame.pixels().size(), 640u * 200u);
        EXPECT_EQ(frame.pixels()[0], 0xAAAAAAu);
    }

    EXPECT_TRUE(frame.take(frameStatus(320, 200, 320 * 200, 0x555555)));
    EXPECT_EQ(frame.width(), 320u);
    EXPECT_EQ(frame.pixels().back(), 0x555555u);

    // No frame at all is not a malformed frame: it clears the picture, which counts as a change
    // once and not again.
    EXPECT_TRUE(frame.take(MachineStatus{}));
    EXPECT_FALSE(frame.take(MachineStatus{}));
    EXPECT_TRUE(frame.empty()) << "a status without a frame shows the start-up text again";
}

TEST(ScreenFrame, SharesTheStatusPixelsAndSeesEveryChangedGeneration)
{
    MachineStatus status = frameStatus(640, 200, 640 * 200, 0xAAAAAA);
    ScreenFrame frame;
    ASSERT_TRUE(frame.take(status));
    EXPECT_TRUE(frame.shared().sharesWith(status.framePixels)) << "the window holds the status's pixels, no copy";

    // The copy shares its pixels with status, so an unchanged picture can be published again
    // without looking new.
    const MachineStatus later = status;  // the next publication of an unchanged picture
    EXPECT_FALSE(frame.take(later));

    // Writing through status separates its pixels from those held by later and by the frame.
    // Without that, the frame would change under the window and take would find no difference.
    status.framePixels[640 * 199 + 639] = 0x555555;  // the last pixel: a cursor cell
    ASSERT_TRUE(frame.take(status));
    EXPECT_EQ(frame.pixels().back(), 0x555555u);
    EXPECT_EQ(later.framePixels[640 * 199 + 639], 0xAAAAAAu) << "a change never reaches an earlier copy";
    EXPECT_FALSE(frame.take(status));
}

TEST(ScreenFrame, GathersTheChangedPixelsUntilAPaintClearsThem)
{
    MachineStatus status = frameStatus(640, 200, 640 * 200, 0xAAAAAA);
    ScreenFrame frame;
    ASSERT_TRUE(frame.take(status));
    EXPECT_EQ(frame.changedArea(), (PixelRect{0, 0, 640, 200})) << "a first frame changes everywhere";
    // Stands for the paint. take itself only adds to the changed area and never resets it.
    frame.clearChanges();

    // Columns 8 to 15 in rows 100 and 101; right and bottom are exclusive, giving {8, 100, 16,
    // 102}.
    for (uint32_t y = 100; y < 102; ++y)
        for (uint32_t x = 8; x < 16; ++x)
            status.framePixels[y * 640 + x] = 0x555555;  // a cursor cell
    ASSERT_TRUE(frame.take(status));
    EXPECT_EQ(frame.changedArea(), (PixelRect{8, 100, 16, 102}));

    // This pixel alone would be {639, 199, 640, 200}; joined with the unpainted cell, the bounds
    // become {8, 100, 640, 200}.
    status.framePixels[640 * 199 + 639] = 0x555555;
    ASSERT_TRUE(frame.take(status));
    EXPECT_EQ(frame.changedArea(), (PixelRect{8, 100, 640, 200})) << "changes before a paint add up";

    frame.clearChanges();
    // The pixel already has this value. Writing it marks the pixels as new, but comparing them
    // finds no difference, so no repaint is asked for.
    status.framePixels[0] = 0xAAAAAA;  // a new generation of the same pixels
    EXPECT_FALSE(frame.take(status));
    EXPECT_EQ(frame.changedArea(), PixelRect{});

    // The colour is that of most of the old picture, so it is the size that forces the full area.
    ASSERT_TRUE(frame.take(frameStatus(320, 200, 320 * 200, 0xAAAAAA)));
    EXPECT_EQ(frame.changedArea(), (PixelRect{0, 0, 320, 200})) << "a new size changes everywhere";
}
