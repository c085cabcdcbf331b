// Whether the timer tick may read the Ctrl keys from the keyboard and hand them to the
// guest, and the Ctrl state (bit 0 left, bit 1 right) from what the keyboard reports.
#pragma once

#include <cstdint>

struct ControlPollFacts {
    bool inMenu = false;
    bool panelOpen = false;
    bool running = false;
    bool paused = false;
    bool windowEnabled = false;
    bool focused = false;
    bool foreground = false;
    bool keyMessageWaiting = false;  // a key message not yet handled would say it first
};

// Only while the guest has the keyboard: a Ctrl held while the focus is elsewhere, or
// pressed in a panel or a menu, never reaches DOS.
bool controlPollAllowed(const ControlPollFacts& facts);

// Left and right as the keyboard reports them; when neither side is known but a Ctrl
// key is down, the left one.
uint8_t controlKeyState(bool leftDown, bool rightDown, bool eitherDown);
