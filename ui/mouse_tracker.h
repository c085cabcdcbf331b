// The Windows pointer over the emulated screen as a relative two-button mouse: the
// viewport is 640 by 400 counts whatever its size in pixels, fractions of a count carry
// over to the next event, and a press inside the viewport captures the pointer until no
// button is held.
#pragma once

#include "ui/artwork_layout.h"

#include <cstdint>

struct MouseMotion {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t buttons = 0;  // bit 0 left, bit 1 right
    bool changed = false;
    bool operator==(const MouseMotion&) const = default;
};

enum class MouseMessage { Move, LeftDown, LeftUp, RightDown, RightUp };

// The window's state when a mouse message arrives.
struct MouseContext {
    // The DOS mouse is enabled, the guest has a driver, the machine is not paused and the
    // session exists.
    bool usable = false;
    bool hasCapture = false;  // this window holds the mouse capture
    bool hasFocus = false;
    PixelRect viewport;
};

// What the window does with the message, in this order.
struct MouseDecision {
    bool taken = false;            // false: the message goes on (DefWindowProcW, hotspots)
    bool releaseMouse = false;     // MainWindow::releaseMouse
    bool focusAndCapture = false;  // SetFocus, then SetCapture
    bool post = false;             // MachineSession::postMouse(motion.dx, motion.dy, motion.buttons)
    MouseMotion motion;
    bool trackLeave = false;      // TrackMouseEvent(TME_LEAVE)
    bool releaseCapture = false;  // ReleaseCapture with releasingCapture set around it
    bool operator==(const MouseDecision&) const = default;
};

class MouseTracker {
public:
    static constexpr int64_t kOne = 65536;  // 16.16 fixed point
    static constexpr int64_t kWidthCounts = 640;
    static constexpr int64_t kHeightCounts = 400;

    // One pointer event at client point (x, y) with the buttons held (bit 0 left, bit 1
    // right). The first event after a reset or a viewport change is the base: no motion.
    MouseMotion update(const PixelRect& viewport, int32_t x, int32_t y, int32_t buttons);
    // A mouse message; wParam carries MK_LBUTTON (bit 0) and MK_RBUTTON (bit 1). Assumes
    // that SetFocus on a press (focusAndCapture) gives the window the focus.
    MouseDecision onMessage(MouseMessage message, uint32_t wParam, int32_t x, int32_t y, const MouseContext& context);
    // Back to idle: the next event is a new base and no button is held.
    void reset();

    bool valid() const { return valid_; }
    int32_t buttons() const { return buttons_; }
    int64_t remainderX() const { return remainderX_; }
    int64_t remainderY() const { return remainderY_; }

private:
    bool valid_ = false;
    PixelRect viewport_;
    int64_t lastX_ = 0;
    int64_t lastY_ = 0;
    int64_t remainderX_ = 0;
    int64_t remainderY_ = 0;
    int32_t buttons_ = 0;
};
