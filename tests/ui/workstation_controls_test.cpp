// Clicks, wheel turns and drags on the artwork's controls.
#include "ui/workstation_controls.h"

#include <gtest/gtest.h>

namespace {

struct Centre {
    int32_t x;
    int32_t y;
};

Centre centreOf(const PixelRect& r)
{
    // Whole-number division drops a half: edges 10 and 15 give 12.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(WorkstationControls, ClicksOnHotspotsRunTheirCommandsAndTheScreenRunsNone)
{
    // A client area twice the canvas, with room margins, so the mapping is not the identity.
    const ArtworkLayout layout = ArtworkLayout::forClient(3200, 2092);
    // The drive hotspots 1, 4 and 5 take drops for their own drive, while the others count as the
    // screen. Only hotspots 2 and 3 are knobs, and they have a click command as well.
    struct Case {
        int index;
        int32_t command;
        DropZone zone;
        Knob knob;
    } cases[] = {
        {0, 101, DropZone::Screen, Knob::None},       {1, 112, DropZone::DriveC, Knob::None},
        {2, 114, DropZone::Screen, Knob::Brightness}, {3, 115, DropZone::Screen, Knob::Contrast},
        {4, 119, DropZone::DriveA, Knob::None},       {5, 120, DropZone::DriveB, Knob::None},
    };
    for (const Case& c : cases) {
        const Centre p = centreOf(layout.hotspotRect(c.index));
        EXPECT_EQ(clickCommand(layout, p.x, p.y), c.command) << c.index;
        EXPECT_EQ(dropZoneAt(layout, p.x, p.y), c.zone) << c.index;
        EXPECT_EQ(knobAt(layout, p.x, p.y), c.knob) << c.index;
    }
    const Centre screen = centreOf(layout.viewport());
    // Command 0 means that the click runs nothing.
    EXPECT_EQ(clickCommand(layout, screen.x, screen.y), 0);
    EXPECT_EQ(dropZoneAt(layout, screen.x, screen.y), DropZone::Screen);
    // The point 1, 1 lies in the margin, on no hotspot. It has neither command nor knob, yet a
    // drop there still goes to the screen.
    EXPECT_EQ(clickCommand(layout, 1, 1), 0);
    EXPECT_EQ(dropZoneAt(layout, 1, 1), DropZone::Screen);
    EXPECT_EQ(knobAt(layout, 1, 1), Knob::None);
    EXPECT_EQ(hotspotCommand(Hotspot::None), 0);
}

TEST(WorkstationControls, WheelStepsByFiveWithinTheKnobsRange)
{
    // A positive delta adds 5 whatever its size, and any other takes 5 away: 100 becomes 105 with
    // 120, and 95 with -120 or 0. The result stays between 50 and the maximum, so 125 of 125 stays
    // put and 55 with -360 stops at 50.
    struct Case {
        int32_t value, delta, maximum, result;
    } cases[] = {
        {100, 120, 125, 105}, {100, -120, 125, 95}, {125, 120, 125, 125}, {50, -120, 125, 50},
        {100, 0, 125, 95},    {150, 240, 150, 150}, {145, 120, 150, 150}, {55, -360, 150, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(knobAfterWheel(c.value, c.delta, c.maximum), c.result) << c.value << " " << c.delta;
}

TEST(WorkstationControls, NextLevelCyclesThroughTheLevelsAndStaysInRange)
{
    // The result is the next level above the value, in steps of 25 from 50: 55 gives 75 and 105
    // gives 125. At the maximum it starts again at 50, which is why 125 gives 50 for brightness
    // but 150 for contrast.
    struct Case {
        int32_t value, maximum, result;
    } cases[] = {
        {50, 125, 75},   {75, 125, 100},  {100, 125, 125}, {125, 125, 50},  // brightness
        {125, 150, 150}, {150, 150, 50},                                    // contrast
        {105, 125, 125}, {120, 125, 125}, {140, 150, 150}, {55, 150, 75},   // between the levels
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextKnobLevel(c.value, c.maximum), c.result) << c.value << " of " << c.maximum;
}

}  // namespace
