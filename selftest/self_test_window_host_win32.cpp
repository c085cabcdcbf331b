/*
 * Turns the step engine's calls into window messages, menu commands and operating-system input,
 * then reads the outcome back from the main window, its controls or the saved settings.
 * SendMessageW returns only after the window has handled the message, so a check can follow on the
 * next line; posted messages are handled later by the message loop. Checks report through a return
 * value or by throwing SelfTestFailure. Two pairs of calls share saved state: takeForeground with
 * giveForegroundBack, and driveMouse with restoreCursor.
 */
#include "selftest/self_test_window_host_win32.h"

#include "host/profile_file.h"
#include "selftest/run_reports.h"
#include "selftest/self_test_failure.h"
#include "selftest/self_test_setup.h"
#include "selftest/window_geometry.h"
#include "ui/main_window_win32.h"
#include "ui/media/media_command.h"
#include "ui/media/media_window_win32.h"
#include "ui/menu_bar_model.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kMinBrowserRows = 5;
// Key-message layout: repeat count 1 in the low word, scan code 0x2A in bits 16 to 23.
constexpr LPARAM kLeftShiftDown = 0x002A0001;
// Windows display scales of 100, 125, 150, 175 and 200 percent, with 96 as 100.
constexpr std::array<uint16_t, 5> kScaledDpis = {96, 120, 144, 168, 192};

// The message carries the DPI in both halves of wParam and a pointer to the suggested rectangle in
// lParam. The pointer is to this call's own copy, which is sound only because the message is sent,
// not posted.
void changeDpi(HWND window, uint16_t dpi, RECT suggested)
{
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

}  // namespace

// osInput_ gets a callback instead of a handle, so it can ask for the current handle when it needs
// one. The callback and window_ both refer to the caller's MainWindow, which must outlive this
// host.
SelfTestWindowHost::SelfTestWindowHost(MainWindow& window, std::filesystem::path runFolder)
    : window_(window),
      runFolder_(std::move(runFolder)),
      checks_(window),
      osInput_([&window] { return window.window(); })
{
}

uint64_t SelfTestWindowHost::nowMs()
{
    return GetTickCount64();
}

const MachineStatus& SelfTestWindowHost::status()
{
    return window_.status();
}

void SelfTestWindowHost::sendKey(const SelfTestKeyEvent& event)
{
    // The virtual key is 0, so the key is identified by the lParam that keyMessageParam builds.
    SendMessageW(window_.window(), event.down ? WM_KEYDOWN : WM_KEYUP, 0, static_cast<LPARAM>(keyMessageParam(event)));
}

void SelfTestWindowHost::command(int32_t id)
{
    window_.runCommand(static_cast<uint32_t>(id));
}

void SelfTestWindowHost::reopenAudio()
{
    window_.reopenAudio();
}

// Clicks 10 pixels inside the viewport, presses Left Shift and then tells the window it lost
// focus, without a key-up. Any press count still above or below 0 means that the key was kept.
// Real focus does not move; only the message is sent.
bool SelfTestWindowHost::focusLossKeepsKey()
{
    checks_.checkProcessorMenu(0);
    HWND window = window_.window();
    const PixelRect viewport = window_.viewportRect();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(viewport.left + 10, viewport.top + 10));
    SendMessageW(window, WM_KEYDOWN, 0, kLeftShiftDown);
    SendMessageW(window, WM_KILLFOCUS, 0, 0);
    const auto& counts = window_.keyboardState().pressCount;
    return std::any_of(counts.begin(), counts.end(), [](int32_t count) { return count != 0; });
}

// Both knobs must change their value, so one missed click is enough to fail. The old values are
// put back only when the check passes.
void SelfTestWindowHost::checkMonitorControls()
{
    const DisplaySettings before = window_.displaySettings();
    checks_.clickHotspot(Hotspot::BrightnessKnob);
    checks_.clickHotspot(Hotspot::ContrastKnob);
    const DisplaySettings after = window_.displaySettings();
    if (after.brightness == before.brightness || after.contrast == before.contrast)
        throw SelfTestFailure(kMonitorControlsMissed);
    window_.setKnobs(before.brightness, before.contrast);
}

// The suggested window is 1020 by 880 at each DPI, so only the scale varies. The first bad
// viewport throws, so a normal return is 5.
int32_t SelfTestWindowHost::checkScaledLayouts()
{
    int32_t passed = 0;
    for (uint16_t dpi : kScaledDpis) {
        changeDpi(window_.window(), dpi, RECT{100, 100, 1120, 980});
        if (!isFourByThree(window_.viewportRect()))
            throw SelfTestFailure(kScaledViewportLost);
        ++passed;
    }
    return passed;
}

// The order matters: the colour command is checked before green is selected again, and the
// scanline toggle runs twice to end where it began. The first toggle must turn scanlines off, so
// they have to be on at entry. After the DPI sweep the window goes back to 96 DPI at 1440 by 1080
// before its sizing is checked.
int32_t SelfTestWindowHost::checkDisplayAndWindow()
{
    HWND window = window_.window();
    checkMonitorControls();
    command(menu_id::OriginalColor);
    if (window_.displaySettings().greenPhosphor)
        throw SelfTestFailure(kColourCommandFailed);
    command(menu_id::GreenPhosphor);
    command(menu_id::Scanlines);
    if (window_.displaySettings().scanlines)
        throw SelfTestFailure(kScanlineToggleFailed);
    command(menu_id::Scanlines);
    const int32_t layouts = checkScaledLayouts();
    changeDpi(window, 96, RECT{40, 40, 1480, 1120});
    checks_.checkWindowSizing();
    SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, 0);
    return layouts;
}

// Throws if the drawing surface cannot be made or the guest frame is blank.
void SelfTestWindowHost::captureWindow(std::string_view fileName)
{
    checks_.captureWindowBitmap(runFolder_ / std::filesystem::path(fileName));
}

// A report that is not on disk fails the run; only the captures may go unwritten.
void SelfTestWindowHost::writeRunFile(std::string_view fileName, std::string_view bytes)
{
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no folder.
    if (!::writeRunFile(runFolder_, std::filesystem::path(fileName), bytes))
        throw SelfTestFailure(kRunFileNotWritten + std::string(fileName));
}

bool SelfTestWindowHost::mediaBusy()
{
    return window_.mediaManager() != nullptr && window_.mediaManager()->busy();
}

HWND SelfTestWindowHost::mediaWindow()
{
    MediaWindow* media = window_.mediaView() ? window_.mediaView()->window() : nullptr;
    return media != nullptr ? media->hwnd() : nullptr;
}

// The buffer starts zeroed and has room for 7 characters and the terminator, so a missing window
// or an empty status line gives 0.
wchar_t SelfTestWindowHost::mediaStatusLetter()
{
    wchar_t text[8]{};
    GetDlgItemTextW(mediaWindow(), media_control::Status, text, 8);
    return text[0];
}

// The window must already be open with at least 5 list rows, checked before the clicks change the
// selected drive. Each bay click is then confirmed by the first letter of the status line. For
// drive D the insert button must not be enabled. The last click selects the hard disk again.
void SelfTestWindowHost::checkDriveBays()
{
    HWND media = mediaWindow();
    if (media == nullptr || !IsWindowVisible(media) ||
        ListView_GetItemCount(GetDlgItem(media, media_control::List)) < kMinBrowserRows)
        throw SelfTestFailure(kBrowserWithoutFiles);
    checks_.clickHotspot(Hotspot::DriveABay);
    if (mediaStatusLetter() != L'A')
        throw SelfTestFailure(kBayAWrong);
    checks_.clickHotspot(Hotspot::DriveBBay);
    if (mediaStatusLetter() != L'B')
        throw SelfTestFailure(kBayBWrong);
    command(mediaCommandId(MediaCommand::DriveD));
    if (IsWindowEnabled(GetDlgItem(mediaWindow(), mediaCommandId(MediaCommand::InsertOrChange))))
        throw SelfTestFailure(kOpticalMountAdvertised);
    checks_.clickHotspot(Hotspot::HardDisk);
}

void SelfTestWindowHost::closeMediaWindow()
{
    // Sent, not posted, so the close has been handled when this returns.
    if (HWND media = mediaWindow())
        SendMessageW(media, WM_CLOSE, 0, 0);
}

void SelfTestWindowHost::sendChars(std::string_view text)
{
    // The cast through unsigned char stops sign extension: byte 0xE9 arrives as 0xE9, not as a
    // huge value.
    for (char ch : text)
        SendMessageW(window_.window(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 0);
}

bool SelfTestWindowHost::scanQueueEmpty()
{
    return window_.scanQueueEmpty();
}

// LOBYTE keeps the virtual key and drops the shift state that VkKeyScanW puts in the high byte, so
// on a US layout 'a' and 'A' both post 0x41. In the key-up value, bits 30 and 31 say that the key
// was down and is being released. The messages are still queued when this returns.
void SelfTestWindowHost::postVirtualKeys(std::string_view text)
{
    for (char ch : text) {
        const auto key = static_cast<WPARAM>(LOBYTE(VkKeyScanW(static_cast<wchar_t>(static_cast<unsigned char>(ch)))));
        PostMessageW(window_.window(), WM_KEYDOWN, key, 1);
        PostMessageW(window_.window(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
}

// Windows may refuse a foreground change from a background thread, so this thread briefly shares
// input state with the foreground window's thread. No attachment is made if there is no such
// window or it belongs to this thread. The result comes from asking which window is in front, not
// from the request. Calling this twice without giveForegroundBack loses the first saved window.
bool SelfTestWindowHost::takeForeground(bool show)
{
    HWND window = window_.window();
    savedForeground_ = GetForegroundWindow();
    if (show)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    const DWORD ownThread = GetCurrentThreadId();
    const DWORD foregroundThread =
        savedForeground_ != nullptr ? GetWindowThreadProcessId(savedForeground_, nullptr) : ownThread;
    const bool attach = foregroundThread != ownThread && AttachThreadInput(ownThread, foregroundThread, TRUE);
    SetForegroundWindow(window);
    SetFocus(window);
    if (attach)
        AttachThreadInput(ownThread, foregroundThread, FALSE);
    return GetForegroundWindow() == window;
}

void SelfTestWindowHost::giveForegroundBack()
{
    if (savedForeground_ != nullptr)
        SetForegroundWindow(savedForeground_);
    // Cleared so that a second call does nothing.
    savedForeground_ = nullptr;
}

// Each character becomes a down and an up event, so "ab" needs 4 accepted events to succeed. The
// count is taken first because the vector is then moved away.
bool SelfTestWindowHost::sendUnicodePackets(std::string_view text)
{
    std::vector<INPUT> inputs;
    for (char ch : text) {
        for (DWORD flags : {DWORD{KEYEVENTF_UNICODE}, DWORD{KEYEVENTF_UNICODE | KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = static_cast<unsigned char>(ch);
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        }
    }
    const size_t count = inputs.size();
    return osInput_.send(std::move(inputs)) == count;
}

// The real cursor is put on the same point that the messages name, 60 right and 50 down in the
// viewport. The two moves, from (20, 20) to (60, 50), give a movement of 40 right and 30 down
// before the left and right clicks. The old cursor position is saved for restoreCursor, which must
// come later.
void SelfTestWindowHost::driveMouse()
{
    HWND window = window_.window();
    SetFocus(window);
    window_.releaseMouse();
    GetCursorPos(&savedCursor_);
    const PixelRect viewport = window_.viewportRect();
    POINT target{viewport.left + 60, viewport.top + 50};
    ClientToScreen(window, &target);
    SetCursorPos(target.x, target.y);
    const LPARAM start = MAKELPARAM(viewport.left + 20, viewport.top + 20);
    const LPARAM at = MAKELPARAM(viewport.left + 60, viewport.top + 50);
    SendMessageW(window, WM_MOUSEMOVE, 0, start);
    SendMessageW(window, WM_MOUSEMOVE, 0, at);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageW(window, WM_RBUTTONUP, 0, at);
}

void SelfTestWindowHost::restoreCursor()
{
    SetCursorPos(savedCursor_.x, savedCursor_.y);
}

void SelfTestWindowHost::startMouseTrace()
{
    window_.startMouseTrace();
}

void SelfTestWindowHost::checkProcessorMenu(int32_t command)
{
    checks_.checkProcessorMenu(command);
}

// Reads the settings file instead of the window's state, so it shows what really reached the disk.
// The path follows the layout of prepareSelfTestRun, so runFolder_ must be the run folder itself,
// not its parent.
std::optional<ProcessorModel> SelfTestWindowHost::savedProcessor()
{
    const std::filesystem::path ini = runFolder_ / selfTestDataFolderName() / L"machine.ini";
    return processorModelFromNumber(static_cast<int32_t>(hostReadProfileInt(ini, L"Machine", L"CPU", 0)));
}

void SelfTestWindowHost::sendCtrlMessage(bool down)
{
    SendMessageW(window_.window(), down ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL,
                 down ? 1 : static_cast<LPARAM>(0xC0000001u));
}

void SelfTestWindowHost::sendChar(char16_t ch)
{
    SendMessageW(window_.window(), WM_CHAR, static_cast<WPARAM>(ch), 0);
}

void SelfTestWindowHost::releaseWindowInput()
{
    window_.releaseInput();
}

void SelfTestWindowHost::ignoreCtrlMessages(bool ignored)
{
    window_.setCtrlMessagesIgnored(ignored);
}

bool SelfTestWindowHost::sendRightCtrl(bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_RCONTROL;
    // The extended flag marks the right-hand Ctrl and is needed on the release as well as the
    // press.
    input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (down ? 0 : KEYEVENTF_KEYUP);
    return osInput_.send({input}) == 1;
}

// Works from any step, including one that threw: the ignore flag is cleared whatever its state,
// and the window is left alone if it no longer exists.
void SelfTestWindowHost::releaseHeldInput()
{
    osInput_.releaseAll();
    window_.setCtrlMessagesIgnored(false);
    if (window_.window() != nullptr)
        window_.releaseInput();
}

void SelfTestWindowHost::closeWindow()
{
    // Posted, so the window closes from the message loop and not inside the caller's step.
    if (window_.window() != nullptr)
        PostMessageW(window_.window(), WM_CLOSE, 0, 0);
}
