// A window and every window that owns it, disabled while a modal panel, picker, message
// box or background wait runs over them, so the main window takes no menus, clicks, drops,
// shortcuts or close box under it. User-interface thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class DisabledOwnerChain {
public:
    // Disables `owner` and each window above it that is enabled now.
    explicit DisabledOwnerChain(HWND owner);
    // Enables them again (when not done already).
    ~DisabledOwnerChain();
    DisabledOwnerChain(const DisabledOwnerChain&) = delete;
    DisabledOwnerChain& operator=(const DisabledOwnerChain&) = delete;

    // Enables again, nearest the top first, the windows this disabled that still exist.
    void restore();

private:
    std::vector<HWND> disabled_;
};

// Runs a system dialog owned by `owner` (a file picker, a message box) as a panel runs:
// the owner chain disabled while it is open, then the owner brought to the foreground and
// the focus given back. What `show` throws is thrown again afterwards.
void runOverDisabledOwners(HWND owner, const std::function<void()>& show);
