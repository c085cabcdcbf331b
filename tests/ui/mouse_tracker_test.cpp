// The pointer over the emulated screen becomes relative counts of a two-button mouse, and
// the window's capture follows the buttons.
#include "ui/mouse_tracker.h"

#include <gtest/gtest.h>

namespace {

// The viewport of a 1504 x 1046 client area: 568 x 426 at (400, 138).
constexpr PixelRect kViewport{400, 138, 968, 564};
// These are the button bits of a Windows mouse message's wParam. The left and right bits have the
// same values in the tracker's button state, while the middle bit must be dropped.
constexpr uint32_t kLeft = 1, kRight = 2, kMiddle = 0x10;

TEST(MouseTracker, TheViewportIs640By400CountsWhateverItsSize)
{
    struct Case {
        PixelRect viewport;
    } cases[] = {{kViewport}, {{100, 50, 1236, 902}}, {{0, 0, 4, 3}}, {{-50, -40, 590, 440}}};
    // The viewports include one of 4 x 3 pixels, where a column is worth 160 counts and a row 133
    // 1/3, and one that starts at negative coordinates.
    for (const Case& c : cases) {
        MouseTracker tracker;
        const PixelRect& v = c.viewport;
        EXPECT_FALSE(tracker.update(v, v.left, v.top, 0).changed) << "the first event is the base";
        int64_t sumX = 0, sumY = 0;
        // The right edge itself is a valid position, so a viewport of n columns is crossed in n
        // steps. Moving one pixel at a time makes the sum depend on the fractions carried between
        // events.
        for (int32_t x = v.left + 1; x <= v.right; ++x)
            sumX += tracker.update(v, x, v.top, 0).dx;
        for (int32_t y = v.top + 1; y <= v.bottom; ++y)
            sumY += tracker.update(v, v.right, y, 0).dy;
        EXPECT_EQ(sumX, 640) << v.width();
        EXPECT_EQ(sumY, 400) << v.height();
        // And back: the counts come back whole, nothing lost to rounding.
        for (int32_t x = v.right - 1; x >= v.left; --x)
            sumX += tracker.update(v, x, v.bottom, 0).dx;
        EXPECT_EQ(sumX, 0);
    }
}

TEST(MouseTracker, FractionsCarryOverWithTheirSign)
{
    // 1136 pixels wide: one pixel is a little more than half a count.
    const PixelRect wide{0, 0, 1136, 852};
    MouseTracker tracker;
    tracker.update(wide, 500, 400, 0);
    EXPECT_EQ(tracker.update(wide, 501, 400, 0), (MouseMotion{0, 0, 0, false}));
    // The remainder is in 1/65536 counts, and 41943040 is 640 * 65536. One pixel gives 640 / 1136
    // = 0.56 counts, so nothing is sent yet; two give 1.13, so one count goes out and the rest
    // stays.
    EXPECT_EQ(tracker.remainderX(), 41943040 / 1136);
    EXPECT_EQ(tracker.update(wide, 502, 400, 0), (MouseMotion{1, 0, 0, true}));

    // A third of a count to the left stays behind as a negative fraction.
    const PixelRect fine{0, 0, 1920, 1200};  // three pixels a count
    MouseTracker left;
    left.update(fine, 900, 600, 0);
    EXPECT_FALSE(left.update(fine, 899, 600, 0).changed);
    EXPECT_LT(left.remainderX(), 0);
    EXPECT_GT(left.remainderX(), -MouseTracker::kOne);
    EXPECT_FALSE(left.update(fine, 898, 600, 0).changed);
    // Three pixels must give exactly one count. A third of 65536 cut to 21845 and added three
    // times is 65535, just short of a count, so the precision lost in each step may not add up.
    EXPECT_EQ(left.update(fine, 897, 600, 0).dx, -1);
}

TEST(MouseTracker, PointsOutsideAreClampedToTheEdges)
{
    MouseTracker tracker;
    // The base is on the left edge, so clamping x from 5000 to 968 gives the full 640 counts. At
    // 6000 the clamped position is the same and there is no motion.
    tracker.update(kViewport, 400, 300, kLeft);
    EXPECT_EQ(tracker.update(kViewport, 5000, 300, kLeft), (MouseMotion{640, 0, kLeft, true}));
    EXPECT_EQ(tracker.update(kViewport, 6000, 300, kLeft), (MouseMotion{0, 0, kLeft, false})) << "no further";
    // Row 300 is 162 of 426 rows down: 152.1 counts.
    EXPECT_EQ(tracker.update(kViewport, -100, -500, kLeft), (MouseMotion{-640, -152, kLeft, true}));
}

TEST(MouseTracker, ANewBaseAfterAResetOrAViewportChangeButButtonsStillCount)
{
    MouseTracker tracker;
    tracker.update(kViewport, 500, 300, 0);
    tracker.reset();
    EXPECT_FALSE(tracker.valid());
    // The first event after a reset gives no motion even though the pointer moved by 100 pixels,
    // but the button that went down is still reported as a change.
    EXPECT_EQ(tracker.update(kViewport, 600, 400, kLeft), (MouseMotion{0, 0, kLeft, true}));
    EXPECT_EQ(tracker.update(kViewport, 600, 400, kLeft), (MouseMotion{0, 0, kLeft, false}));

    const PixelRect moved{410, 138, 978, 564};
    // The viewport has the same size and has only shifted by 10 pixels, yet that is enough for a
    // new base. With the same button held, there is nothing to report.
    EXPECT_EQ(tracker.update(moved, 700, 400, kLeft), (MouseMotion{0, 0, kLeft, false}));
    EXPECT_EQ(tracker.update(moved, 700, 400, 0), (MouseMotion{0, 0, 0, true}));

    // An empty viewport leaves the tracker as it was.
    EXPECT_EQ(tracker.update({10, 10, 10, 20}, 10, 15, kRight), MouseMotion{});
    EXPECT_EQ(tracker.buttons(), 0);
    EXPECT_EQ(tracker.update(moved, 800, 400, 0).dx, 112);  // 100 of 568 pixels
}

// One mouse message after another, with the capture and focus the decisions leave behind.
class MouseMessages : public ::testing::Test {
protected:
    MouseDecision send(MouseMessage message, uint32_t wParam, int32_t x, int32_t y)
    {
        // The decision is made from the context as it was before the message. Its effects are
        // applied afterwards, so they only reach the next message, as they would in a window that
        // carries out the decision.
        MouseDecision d = tracker_.onMessage(message, wParam, x, y, context_);
        if (d.releaseMouse)
            tracker_.reset();
        if (d.focusAndCapture)
            context_.hasFocus = context_.hasCapture = true;
        // This comes after the focus and capture step, so if a decision asked for both, the
        // capture would end up released.
        if (d.releaseCapture)
            context_.hasCapture = false;
        return d;
    }

    MouseTracker tracker_;
    // Each test starts with a usable mouse and the focus, but without the capture. The send helper
    // changes focus and capture; a test that needs other conditions sets them itself.
    MouseContext context_{true, false, true, kViewport};
};

TEST_F(MouseMessages, PressCapturesDragIsClampedAndReleaseLetsGo)
{
    // The first move only sets the base, so it is taken but not posted. Without it, the press
    // would be the event that sets the base.
    MouseDecision d = send(MouseMessage::Move, 0, 500, 300);
    EXPECT_TRUE(d.taken && d.trackLeave && !d.post) << "the base";
    d = send(MouseMessage::LeftDown, kLeft, 500, 300);
    EXPECT_TRUE(d.taken && d.focusAndCapture && d.post && !d.releaseCapture);
    EXPECT_EQ(d.motion.buttons, 1);
    d = send(MouseMessage::Move, kLeft, 5000, 300);
    EXPECT_TRUE(d.taken && d.post) << "captured: outside is the edge";
    EXPECT_EQ(d.motion.dx, 527);  // 468 of 568 pixels
    // The release arrives outside the viewport and is still taken, because the capture is held.
    // The clamped position has not moved, so only the button change is posted, and the last button
    // going up ends the capture.
    d = send(MouseMessage::LeftUp, 0, 5000, 300);
    EXPECT_TRUE(d.taken && d.post && d.releaseCapture);
    EXPECT_EQ(d.motion, (MouseMotion{0, 0, 0, true}));
    EXPECT_FALSE(context_.hasCapture);

    // Now outside without capture: a move releases the mouse, a click falls through.
    d = send(MouseMessage::Move, 0, 5000, 300);
    // The send helper resets the tracker on this decision, so the next move inside starts from a
    // new base instead of jumping from the old position.
    EXPECT_TRUE(!d.taken && d.releaseMouse);
    d = send(MouseMessage::LeftDown, kLeft, 100, 100);
    EXPECT_EQ(d, MouseDecision{}) << "a hotspot click is the window's";
}

TEST_F(MouseMessages, BothButtonsAndNeverTheMiddleOne)
{
    send(MouseMessage::Move, 0, 500, 300);
    // The buttons come from wParam, not from the message's name: right with middle gives 2, and
    // left with right gives 3.
    EXPECT_EQ(send(MouseMessage::RightDown, kRight | kMiddle, 500, 300).motion.buttons, 2);
    EXPECT_EQ(send(MouseMessage::LeftDown, kLeft | kRight, 500, 300).motion.buttons, 3);
    MouseDecision d = send(MouseMessage::RightUp, kLeft | kMiddle, 500, 300);
    EXPECT_EQ(d.motion.buttons, 1);
    EXPECT_FALSE(d.releaseCapture) << "the left button is still held";
    d = send(MouseMessage::Move, kMiddle, 500, 300);
    // The pointer has not moved, but the state goes from 1 to 0, and that alone is enough to post.
    EXPECT_TRUE(d.post && d.releaseCapture) << "the left button's up was lost; the move ends the capture";
    EXPECT_EQ(d.motion.buttons, 0);
    EXPECT_FALSE(send(MouseMessage::Move, kMiddle, 500, 300).post) << "the middle button alone changes nothing";
}

TEST_F(MouseMessages, NothingIsTakenWhenTheDosMouseIsNotUsableOrTheWindowHasNoFocus)
{
    // When the mouse is not usable, a press inside the viewport is refused as well, so it takes
    // neither focus nor capture.
    context_.usable = false;
    for (MouseMessage m : {MouseMessage::Move, MouseMessage::LeftDown, MouseMessage::RightUp})
        EXPECT_EQ(send(m, kLeft, 500, 300), MouseDecision{});

    context_.usable = true;
    context_.hasFocus = false;
    EXPECT_EQ(send(MouseMessage::Move, 0, 500, 300), MouseDecision{}) << "no focus: moves are not the guest's";
    MouseDecision d = send(MouseMessage::LeftDown, kLeft, 500, 300);
    EXPECT_TRUE(d.focusAndCapture && d.taken && d.post) << "a press inside takes the focus first";
}

}  // namespace
