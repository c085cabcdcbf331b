// MainWindow's keyboard and mouse through their translators.
#include "ui/main_window_win32.h"

#include "ui/control_key_poll.h"
#include "ui/panels/panel_win32.h"

#include <windowsx.h>

void MainWindow::onKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    KeyMessage key;
    key.virtualKey = static_cast<uint32_t>(wParam);
    key.keyData = static_cast<uint32_t>(lParam);
    // System messages count too, so keys pressed with Alt are seen as going down.
    key.down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    KeyContext context;
    context.ignoreCtrl = ctrlMessagesIgnored_;
    context.scanCodeOfKey = [](uint32_t virtualKey) { return MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC_EX); };
    // The top bit of GetKeyState means down, as of the message being handled. The test of
    // mediaView_ here is what lets the OpenDrive branch below use it unchecked.
    context.driveShortcuts =
        mediaView_ != nullptr && (GetKeyState(VK_CONTROL) & 0x8000) != 0 && (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const KeyOutcome outcome = keyboard_.onKey(key, context);
    if (outcome.action == KeyAction::Close)
        SendMessageW(window_, WM_CLOSE, 0, 0);
    if (outcome.action == KeyAction::OpenDrive) {
        // Ctrl and Shift are still held at this point, and their key-ups may go to the media
        // window; releasing first keeps them from sticking in the guest.
        releaseInput();
        mediaView_->open(outcome.drive);
    }
}

void MainWindow::pollControlKey()
{
    // Each Windows query below can be a round trip to the window server, so each is asked
    // only while its answer can still matter.
    ControlPollFacts facts;
    facts.inMenu = inMenu_;
    facts.panelOpen = runningPanelCount() > 0;
    facts.running = status_.running;
    facts.paused = status_.paused;
    facts.windowEnabled = IsWindowEnabled(window_) != FALSE;
    // Assumed true so that the first check can fail only on the cheap facts above.
    facts.focused = facts.foreground = true;  // asked next
    if (!controlPollAllowed(facts))
        return;
    // The foreground thread's active window is the foreground window; when it is this
    // window, that thread's focus is this thread's focus.
    GUITHREADINFO input{};
    // GetGUIThreadInfo fails unless the size is filled in.
    input.cbSize = sizeof(input);
    facts.foreground = GetGUIThreadInfo(0, &input) != FALSE && input.hwndActive == window_;
    facts.focused = facts.foreground && input.hwndFocus == window_;
    if (!controlPollAllowed(facts))
        return;
    // GetAsyncKeyState reads the key as it is now. GetKeyState follows the messages, so it would
    // repeat the very error left by a lost key-up.
    const auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    const uint8_t ctrlState = controlKeyState(down(VK_LCONTROL), down(VK_RCONTROL), down(VK_CONTROL));
    if (!keyboard_.ctrlPollChanges(ctrlState))
        return;
    // A key message on its way says it first, so that a Ctrl key-up is not doubled.
    MSG pending;
    // The message stays in the queue. If the poll is skipped for it, the remembered state is
    // unchanged and the next poll asks again.
    facts.keyMessageWaiting = PeekMessageW(&pending, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) != FALSE;
    if (controlPollAllowed(facts))
        keyboard_.pollCtrl(ctrlState);
}

// Translates the message, lets mouse_ decide, then carries the decision out step by step. The
// result says whether the message was taken.
bool MainWindow::onMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool focused = GetFocus() == window_;
    if (mouseTrace_.on()) {
        const MouseTraceFacts facts{status_.mouseDriverPresent, settings_.dosMouse, status_.paused, focused};
        mouseTrace_.append(mouseTraceLine(message, wParam, facts));
    }
    // Messages other than the four button ones are treated as movement.
    MouseMessage kind = MouseMessage::Move;
    switch (message) {
    case WM_LBUTTONDOWN:
        kind = MouseMessage::LeftDown;
        break;
    case WM_LBUTTONUP:
        kind = MouseMessage::LeftUp;
        break;
    case WM_RBUTTONDOWN:
        kind = MouseMessage::RightDown;
        break;
    case WM_RBUTTONUP:
        kind = MouseMessage::RightUp;
        break;
    default:
        break;
    }
    MouseContext context;
    // All four must hold before the guest gets the mouse: the user's option, a driver in DOS, a
    // machine that is not paused, and a session.
    context.usable = settings_.dosMouse && status_.mouseDriverPresent && !status_.paused && machineSession_ != nullptr;
    context.hasCapture = GetCapture() == window_;
    context.hasFocus = focused;
    context.viewport = viewportRect();
    // The coordinates are read as signed: with the capture held, a pointer left of the window
    // gives -5, not 65531.
    const MouseDecision decision =
        mouse_.onMessage(kind, static_cast<uint32_t>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), context);
    if (decision.releaseMouse)
        releaseMouse();
    if (decision.focusAndCapture) {
        SetFocus(window_);
        SetCapture(window_);
    }
    // Posted before the capture is given up below, so a final button release still reaches the
    // guest.
    if (decision.post && machineSession_)
        machineSession_->postMouse(decision.motion.dx, decision.motion.dy,
                                   static_cast<uint32_t>(decision.motion.buttons));
    if (decision.trackLeave) {
        // Windows drops the request once it has sent WM_MOUSELEAVE, so it must be made anew each
        // time.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
        TrackMouseEvent(&track);
    }
    if (decision.releaseCapture) {
        // ReleaseCapture sends WM_CAPTURECHANGED before it returns; the flag marks that message as
        // caused by this window itself.
        releasingCapture_ = true;
        ReleaseCapture();
        releasingCapture_ = false;
    }
    return decision.taken;
}
