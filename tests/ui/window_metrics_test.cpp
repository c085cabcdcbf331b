// The first window size, dpi scaling and the overlay rectangles over the viewport.
#include "ui/window_metrics.h"

#include <gtest/gtest.h>

TEST(WindowMetrics, FirstWindowFollowsTheScreenUpToTheLargestSize)
{
    struct Case {
        int32_t screenWidth, screenHeight;
        PixelSize window;
    };
    // The window is the screen less 60 by 90, held to 1440 x 1080: 1366 x 768 gives 1306 x 678. A
    // screen of 1500 x 1170 just reaches the limit and one pixel less stays under it. On 800 x 600
    // the result is not raised to the minimum window size.
    for (const Case& c : {Case{1366, 768, {1306, 678}}, Case{2560, 1440, {1440, 1080}}, Case{1500, 1170, {1440, 1080}},
                          Case{1499, 1169, {1439, 1079}}, Case{800, 600, {740, 510}}})
        EXPECT_EQ(initialWindowSize(c.screenWidth, c.screenHeight), c.window) << c.screenWidth << "x" << c.screenHeight;
}

TEST(WindowMetrics, DpiScalingRoundsAsMulDiv)
{
    struct Case {
        int32_t value;
        uint32_t dpi;
        int32_t scaled;
    };
    // The result is value * dpi / 96 to the nearest whole number, with halves going away from
    // zero: 13 at 144 is 19.5 and gives 20, -13 gives -20, and 13 at 120 is 16.25 and gives 16.
    for (const Case& c : {Case{13, 96, 13}, Case{13, 144, 20}, Case{13, 120, 16}, Case{7, 120, 9}, Case{15, 144, 23},
                          Case{-13, 144, -20}, Case{900, 192, 1800}, Case{0, 144, 0}})
        EXPECT_EQ(dpiScaled(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
    EXPECT_EQ(minimumWindowSize(96), (PixelSize{900, 680}));
    EXPECT_EQ(minimumWindowSize(144), (PixelSize{1350, 1020}));
}

TEST(WindowMetrics, OverlaysSitInsideTheViewportAtEveryDpi)
{
    const PixelRect viewport{100, 50, 668, 476};
    struct Case {
        uint32_t dpi;
        PixelRect banner, titleBar, message, errorBox, label;
    };
    // Each distance is scaled and rounded by itself. The error box is inset by 25 at 96 dpi, so at
    // 144 dpi by 37.5, rounded to 38: its left edge is 100 + 38 = 138.
    const Case cases[] = {
        {96,
         {112, 388, 656, 464},
         {120, 396, 648, 422},
         {124, 422, 644, 464},
         {125, 75, 643, 451},
         {107, 461, 661, 476}},
        {144,
         {118, 344, 650, 458},
         {130, 356, 638, 395},
         {136, 395, 632, 458},
         {138, 88, 630, 438},
         {111, 453, 657, 476}},
        {192,
         {124, 300, 644, 452},
         {140, 316, 628, 368},
         {148, 368, 620, 452},
         {150, 100, 618, 426},
         {114, 446, 654, 476}},
    };
    for (const Case& c : cases) {
        const PausedBanner banner = pausedBannerRects(viewport, c.dpi);
        EXPECT_EQ(banner.banner, c.banner) << c.dpi;
        EXPECT_EQ(banner.titleBar, c.titleBar) << c.dpi;
        EXPECT_EQ(banner.message, c.message) << c.dpi;
        EXPECT_EQ(banner.titleText.left, c.titleBar.left + dpiScaled(4, c.dpi)) << c.dpi;
        EXPECT_EQ(errorBoxRect(viewport, c.dpi), c.errorBox) << c.dpi;
        EXPECT_EQ(bayLabelRect(viewport, c.dpi), c.label) << c.dpi;
    }
    EXPECT_EQ(pausedBannerRects(viewport, 96).banner.height(), 76);
    // The strip spans the viewport's full width from its top edge and is 42 pixels high at 144
    // dpi.
    EXPECT_EQ(dropStripRect(viewport, 144), (PixelRect{100, 50, 668, 92}));
}
