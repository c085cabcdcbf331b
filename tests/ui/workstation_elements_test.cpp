// The knob pointers' angles and ends.
#include "ui/workstation_elements.h"

#include <gtest/gtest.h>

TEST(WorkstationElements, KnobPointerTurnsClockwiseFromStraightUp)
{
    // Straight up is minus a quarter turn, as y grows downwards. Each point turns 0.025 radians,
    // so 50 lies 1.25 before it and 125 lies 0.625 after it.
    EXPECT_NEAR(knobPointerAngle(100), -1.5708f, 1e-6f);
    EXPECT_NEAR(knobPointerAngle(50), -2.8208f, 1e-5f);
    EXPECT_NEAR(knobPointerAngle(125), -0.9458f, 1e-5f);
    const ArtLine up = knobPointerLine(kBrightnessPointer, 100);
    EXPECT_NEAR(up.from.x, 1115, 1e-3f);
    // The line runs from 12 to 17 units above the knob's centre.
    EXPECT_NEAR(up.from.y, 441 - 12, 1e-3f);
    EXPECT_NEAR(up.to.y, 441 - 17, 1e-3f);
    const ArtLine right = knobPointerLine(kContrastPointer, 150);
    EXPECT_GT(right.to.x, 1115) << "more contrast turns the pointer to the right";
}
