// A capture must show the guest's display: judged from the guest frame's own lit pixels
// (the window paints black guest pixels transparent over a glass that is not black), and
// the window's viewport stays 4:3.
#include "selftest/guest_frame.h"
#include "selftest/window_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureChecks, GuestFrameIsBlankUnlessEnoughPixelsAreLit)
{
    std::vector<uint32_t> frame(640 * 200, 0);
    EXPECT_TRUE(guestFrameIsBlank(frame)) << "all black";
    EXPECT_TRUE(guestFrameIsBlank({})) << "no frame";
    std::fill(frame.begin(), frame.end(), 0xFF000000u);
    EXPECT_TRUE(guestFrameIsBlank(frame)) << "only the byte beyond the colour is set";

    std::fill(frame.begin(), frame.end(), 0);
    // A cursor alone: two rows of eight pixels.
    std::fill(frame.begin(), frame.begin() + 16, 0x00AAAAAAu);
    EXPECT_EQ(litGuestPixels(frame), 16u);
    EXPECT_TRUE(guestFrameIsBlank(frame));
    std::fill(frame.begin() + 640, frame.begin() + 640 + kMinLitGuestPixels - 17, 0x00000001u);
    EXPECT_TRUE(guestFrameIsBlank(frame)) << "one pixel short";
    frame[5 * 640] = 0x00010000u;
    EXPECT_FALSE(guestFrameIsBlank(frame));
}

TEST(CaptureChecks, ViewportMustBeExactlyFourByThreeAndHotspotClicksHitTheirCentre)
{
    EXPECT_TRUE(isFourByThree({400, 138, 968, 564}));
    EXPECT_TRUE(isFourByThree({10, 10, 14, 13}));
    EXPECT_FALSE(isFourByThree({400, 138, 969, 564}));
    EXPECT_FALSE(isFourByThree({400, 138, 400, 138})) << "empty";
    EXPECT_FALSE(isFourByThree({400, 138, 396, 135})) << "negative";

    const ArtworkLayout unit = ArtworkLayout::forClient(1504, 1046);
    EXPECT_EQ(hotspotCentre(unit, Hotspot::HardDisk), (ClientPoint{1106, 883}));
    const ArtworkLayout wide = ArtworkLayout::forClient(3008, 1046);
    EXPECT_EQ(wide.hitTest(hotspotCentre(wide, Hotspot::DriveBBay).x, hotspotCentre(wide, Hotspot::DriveBBay).y),
              Hotspot::DriveBBay);
}

}  // namespace
