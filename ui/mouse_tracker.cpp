/*
 * Turns pointer positions into relative mouse counts and decides what the window does with each
 * mouse message. Messages that pass the checks on use, position and focus go through the motion
 * update, which remembers the last position, viewport, buttons and unsent fractions.
 */
#include "ui/mouse_tracker.h"

#include <algorithm>

MouseMotion MouseTracker::update(const PixelRect& viewport, int32_t x, int32_t y, int32_t buttons)
{
    // An empty viewport would divide by zero; the state stays as it was.
    if (viewport.left >= viewport.right || viewport.top >= viewport.bottom)
        return {};
    x = std::clamp(x, viewport.left, viewport.right);
    y = std::clamp(y, viewport.top, viewport.bottom);
    const int64_t fx = int64_t{x - viewport.left} * kWidthCounts * kOne / viewport.width();
    const int64_t fy = int64_t{y - viewport.top} * kHeightCounts * kOne / viewport.height();

    MouseMotion motion{0, 0, buttons, false};
    if (valid_ && viewport == viewport_) {
        remainderX_ += fx - lastX_;
        remainderY_ += fy - lastY_;
        // On a viewport 1280 pixels wide one pixel is half a count, so two single steps right give
        // dx 0, then 1.
        motion.dx = static_cast<int32_t>(remainderX_ / kOne);  // truncates towards zero
        motion.dy = static_cast<int32_t>(remainderY_ / kOne);
        remainderX_ -= int64_t{motion.dx} * kOne;
        remainderY_ -= int64_t{motion.dy} * kOne;
        motion.changed = motion.dx != 0 || motion.dy != 0 || buttons != buttons_;
    } else {
        remainderX_ = 0;
        remainderY_ = 0;
        // A new base has no motion, but a button change is still reported.
        motion.changed = buttons != buttons_;
    }
    buttons_ = buttons;
    lastX_ = fx;
    lastY_ = fy;
    viewport_ = viewport;
    valid_ = true;
    return motion;
}

MouseDecision MouseTracker::onMessage(MouseMessage message, uint32_t wParam, int32_t x, int32_t y,
                                      const MouseContext& context)
{
    MouseDecision decision;
    if (!context.usable)
        return decision;
    if (!context.viewport.contains(x, y) && !context.hasCapture) {
        decision.releaseMouse = message == MouseMessage::Move;
        return decision;
    }
    const bool press = message == MouseMessage::LeftDown || message == MouseMessage::RightDown;
    decision.focusAndCapture = press;
    // Without the focus only a press counts, as it brings the focus.
    if (!context.hasFocus && !press)
        return decision;

    // Only the left and right buttons reach the guest.
    const auto buttons = static_cast<int32_t>(wParam & 3);
    decision.motion = update(context.viewport, x, y, buttons);
    decision.post = decision.motion.changed;
    decision.trackLeave = true;
    decision.taken = true;
    decision.releaseCapture = buttons == 0 && (context.hasCapture || press);
    return decision;
}

void MouseTracker::reset()
{
    // Enough to make the old position and viewport unused.
    valid_ = false;
    remainderX_ = 0;
    remainderY_ = 0;
    buttons_ = 0;
}
