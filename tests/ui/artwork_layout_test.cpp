// Artwork placement, hotspots, the screen viewport and the monitor mask.
#include "ui/artwork_layout.h"
#include "ui/monitor_mask.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

TEST(ArtworkLayout, ScaleAndOffsetsCentreTheCanvas)
{
    struct Case {
        int32_t width, height;
        float scale, offsetX, offsetY;
    };
    const Case cases[] = {
        {1504, 1046, 1.0f, 0, 0},       // exact fit: no room margins
        {3008, 1046, 1.0f, 752, 0},     // height-bound: 752 pixels of room each side
        {752, 1046, 0.5f, 0, 261.5f},   // width-bound
        {1, 1, 0.01f, -7.02f, -4.73f},  // never below 1 %
        {0, 0, 0.01f, -7.52f, -5.23f},
    };
    for (const Case& c : cases) {
        ArtworkLayout layout = ArtworkLayout::forClient(c.width, c.height);
        EXPECT_FLOAT_EQ(layout.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.offsetX, c.offsetX, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.offsetY, c.offsetY, 1e-3) << c.width << "x" << c.height;
    }
}

TEST(ArtworkLayout, RectanglesRoundHalvesAwayFromZero)
{
    ArtworkLayout layout{0.5f, 0.25f, -0.25f};
    // 295 * 0.5 + 0.25 = 147.75 -> 148; 846 * 0.5 - 0.25 = 422.75 -> 423; (295 + 53) * 0.5 + 0.25 = 174.25
    EXPECT_EQ(layout.toWindowRect(295, 846, 53, 78), (PixelRect{148, 423, 174, 462}));
    ArtworkLayout halves{1.0f, 0.5f, -0.5f};
    EXPECT_EQ(halves.toWindowRect(1, 1, 1, 1), (PixelRect{2, 1, 3, 2}));        // 1.5 -> 2, 0.5 -> 1
    EXPECT_EQ(halves.toWindowRect(-2, -2, 1, 1), (PixelRect{-2, -3, -1, -2}));  // -1.5 -> -2, -2.5 -> -3
}

TEST(ArtworkLayout, ViewportIsFourByThreeAtTheScreenCorner)
{
    // Scale 1: the screen area is 568 x 426, k = min(142, 142) = 142.
    ArtworkLayout one = ArtworkLayout::forClient(3008, 1046);
    EXPECT_EQ(one.viewport(), (PixelRect{752 + 400, 138, 752 + 400 + 568, 138 + 426}));
    // Dpi-sized windows: always 4:3, anchored top-left, inside the screen area.
    for (auto [w, h] :
         std::vector<std::pair<int, int>>{{1306, 678}, {1440, 1080}, {1959, 1017}, {2880, 2160}, {640, 200}}) {
        ArtworkLayout layout = ArtworkLayout::forClient(w, h);
        PixelRect area = layout.toWindowRect(kScreenArt);
        PixelRect view = layout.viewport();
        EXPECT_EQ(view.width() * 3, view.height() * 4) << w << "x" << h;
        EXPECT_EQ(view.left, area.left);
        EXPECT_EQ(view.top, area.top);
        EXPECT_LE(view.right, area.right);
        EXPECT_LE(view.bottom, area.bottom);
        EXPECT_GT(view.right - area.right, -4) << "at most 3 pixels left over";
    }
}

TEST(ArtworkLayout, HitTestFollowsTheTableWithExclusiveEdges)
{
    ArtworkLayout layout = ArtworkLayout::forClient(1504, 1046);
    const std::map<std::pair<int, int>, Hotspot> points = {
        {{295, 846}, Hotspot::PowerSwitch},   {{347, 923}, Hotspot::PowerSwitch},
        {{348, 846}, Hotspot::None},          {{295, 924}, Hotspot::None},
        {{1000, 900}, Hotspot::HardDisk},     {{1115, 441}, Hotspot::BrightnessKnob},
        {{1115, 552}, Hotspot::ContrastKnob}, {{600, 870}, Hotspot::DriveABay},
        {{713, 870}, Hotspot::None},          {{723, 870}, Hotspot::DriveBBay},
        {{968, 948}, Hotspot::DriveBBay},     {{700, 300}, Hotspot::None},
    };
    for (const auto& [point, hotspot] : points)
        EXPECT_EQ(layout.hitTest(point.first, point.second), hotspot) << point.first << "," << point.second;
    EXPECT_EQ(layout.hotspotRect(6), PixelRect{});
    EXPECT_EQ(layout.hotspotRect(-1), PixelRect{});
    // Scaled and offset, the same art point still hits.
    ArtworkLayout wide = ArtworkLayout::forClient(1440, 1080);
    PixelRect bay = wide.hotspotRect(4);
    EXPECT_EQ(wide.hitTest(bay.left, bay.top), Hotspot::DriveABay);
    EXPECT_EQ(wide.hitTest(bay.right, bay.top), Hotspot::None);
}

TEST(MonitorMask, OpaqueInsideTransparentOutsideRampBetween)
{
    EXPECT_EQ(monitorMaskAlpha(752, 349), 255);  // monitor centre
    EXPECT_EQ(monitorMaskAlpha(751, 833), 255);  // unit centre
    EXPECT_EQ(monitorMaskAlpha(20, 20), 0);      // room corner
    EXPECT_EQ(monitorMaskAlpha(1400, 500), 0);   // right of the monitor
    // The monitor's left edge is x = 281 (752.5 - 471.5); the ramp spans 4 pixels.
    EXPECT_EQ(monitorMaskAlpha(283, 349), 255);  // 2 inside
    EXPECT_EQ(monitorMaskAlpha(281, 349), 128);  // on the edge: 0.5
    EXPECT_EQ(monitorMaskAlpha(279, 349), 0);    // 2 outside
    EXPECT_EQ(monitorMaskAlpha(282, 349), 191);  // 0.75 -> 191.25
    // The rounded corner: the top-left corner point lies outside the radius.
    EXPECT_EQ(monitorMaskAlpha(281, 24), 0);
    EXPECT_FLOAT_EQ(roundedBoxDistance({0, 10, 0, 10, 2}, 0, 0), -10.0f);
    EXPECT_FLOAT_EQ(roundedBoxDistance({0, 10, 0, 10, 2}, 13, 0), 3.0f);

    uint32_t pixels[2 * 3] = {0x11223344, 0xFF556677, 0, 0, 0, 0};
    applyMonitorMask(pixels, 2, 1, 3);
    EXPECT_EQ(pixels[0], 0x00223344u);  // (0, 0) is in the room: colour kept, alpha 0
    EXPECT_EQ(pixels[1], 0x00556677u);
}
