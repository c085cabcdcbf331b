// MainWindow's keyboard and mouse through their translators.
#include "ui/main_window_win32.h"

#include <windowsx.h>

void MainWindow::onKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    KeyMessage key;
    key.virtualKey = static_cast<uint32_t>(wParam);
    key.keyData = static_cast<uint32_t>(lParam);
    key.down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    KeyContext context;
    context.scanCodeOfKey = [](uint32_t virtualKey) { return MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC_EX); };
    const KeyOutcome outcome = keyboard_.onKey(key, context);
    if (outcome.action == KeyAction::Close)
        PostMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::pollControlKey()
{
    // Only when no key message waits, so that a Ctrl key-up on its way is not doubled.
    MSG pending;
    if (PeekMessageW(&pending, window_, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE))
        return;
    const uint8_t state = static_cast<uint8_t>((GetKeyState(VK_LCONTROL) < 0 ? 1 : 0) |
                                               (GetKeyState(VK_RCONTROL) < 0 ? 2 : 0));
    keyboard_.pollCtrl(state);
}

bool MainWindow::onMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    MouseMessage kind = MouseMessage::Move;
    switch (message) {
    case WM_LBUTTONDOWN: kind = MouseMessage::LeftDown; break;
    case WM_LBUTTONUP: kind = MouseMessage::LeftUp; break;
    case WM_RBUTTONDOWN: kind = MouseMessage::RightDown; break;
    case WM_RBUTTONUP: kind = MouseMessage::RightUp; break;
    default: break;
    }
    MouseContext context;
    context.usable = dosMouse_ && status_.mouseDriverPresent && !status_.paused && machineSession_ != nullptr;
    context.hasCapture = GetCapture() == window_;
    context.hasFocus = GetFocus() == window_;
    context.viewport = viewportRect();
    const MouseDecision decision = mouse_.onMessage(kind, static_cast<uint32_t>(wParam), GET_X_LPARAM(lParam),
                                                    GET_Y_LPARAM(lParam), context);
    if (decision.releaseMouse)
        releaseMouse();
    if (decision.focusAndCapture) {
        SetFocus(window_);
        SetCapture(window_);
    }
    if (decision.post && machineSession_)
        machineSession_->postMouse(decision.motion.dx, decision.motion.dy,
                                   static_cast<uint32_t>(decision.motion.buttons));
    if (decision.trackLeave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
        TrackMouseEvent(&track);
    }
    if (decision.releaseCapture) {
        releasingCapture_ = true;
        ReleaseCapture();
        releasingCapture_ = false;
    }
    return decision.taken;
}
