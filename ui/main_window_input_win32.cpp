// MainWindow's keyboard, mouse and menu seams, as simple as they can be until the full
// translators and the menu bar take their place: a key's own scan code from the
// message, typed characters as the US layout types them, no mouse, no menu bar, and
// the power switch and Exit as the only commands.
#include "ui/main_window_win32.h"

#include "ui/typed_text.h"

#include <algorithm>

namespace {

constexpr uint32_t kCommandPause = 101;
constexpr uint32_t kCommandExit = 111;

}  // namespace

void MainWindow::onKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSKEYDOWN && wParam == VK_F4) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
    }
    const uint8_t code = static_cast<uint8_t>((lParam >> 16) & 0x7F);
    if (code == 0)
        return;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    auto held = std::find(heldKeys_.begin(), heldKeys_.end(), code);
    if (down) {
        if (held == heldKeys_.end())
            heldKeys_.push_back(code);
        scanQueue_.push_back(code);
    } else if (held != heldKeys_.end()) {
        heldKeys_.erase(held);
        scanQueue_.push_back(static_cast<uint8_t>(code | 0x80));
    }
}

void MainWindow::releaseHeldKeys()
{
    for (uint8_t code : heldKeys_)
        scanQueue_.push_back(static_cast<uint8_t>(code | 0x80));
    heldKeys_.clear();
}

void MainWindow::queueTypedCharacter(wchar_t ch)
{
    for (uint8_t code : charToScanCodes(static_cast<char16_t>(ch)))
        scanQueue_.push_back(code);
}

bool MainWindow::onMouse(UINT, WPARAM, LPARAM)
{
    return false;
}

void MainWindow::pollControlKey() {}

HMENU MainWindow::buildMenuBar()
{
    return nullptr;
}

void MainWindow::updateMenu() {}

void MainWindow::onCommand(uint32_t command)
{
    if (command == kCommandPause) {
        releaseInput();
        pauseRequest_ = !pauseRequest_;
        machineSession_->setPaused(pauseRequest_);
    } else if (command == kCommandExit) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
    }
}
