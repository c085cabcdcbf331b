// The main window's keyboard: key messages and typed characters become queued scan codes,
// and the shortcuts that never reach the guest (Alt+F4, Alt+Enter, Ctrl+Shift+A/B/C/D/M)
// become actions for the window.
#pragma once

#include "ui/keyboard_state.h"
#include "ui/scan_code_queue.h"

#include <cstdint>
#include <functional>

// One WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP.
struct KeyMessage {
    uint32_t virtualKey = 0;
    uint32_t keyData = 0;  // lParam
    bool down = false;     // a key-down message
};

// What the window knows about the moment of the message.
struct KeyContext {
    // Ctrl and Shift are both held (GetKeyState) and a media manager exists.
    bool driveShortcuts = false;
    // Ctrl messages are ignored (the self-test holds Ctrl through its own input).
    bool ignoreCtrl = false;
    // MapVirtualKeyW(key, MAPVK_VK_TO_VSC_EX), for messages that carry no scan code.
    std::function<uint32_t(uint32_t virtualKey)> scanCodeOfKey;
};

enum class KeyAction {
    None,
    Close,      // Alt+F4: send WM_CLOSE
    OpenDrive,  // Ctrl+Shift+letter: release input, then open the media window on `drive`
};

struct KeyOutcome {
    KeyAction action = KeyAction::None;
    int32_t drive = -1;  // 0 A:, 1 B:, 2 C:, 3 D:
    bool operator==(const KeyOutcome&) const = default;
};

// How a system key message is routed: to the machine (onKey), to DefWindowProcW, or both.
struct SystemKeyRoute {
    bool toMachine = false;
    bool toWindows = false;
    bool operator==(const SystemKeyRoute&) const = default;
};

// WM_SYSKEYDOWN and WM_SYSKEYUP: Alt+Enter and Alt+F4 are the machine's shortcuts; the menu
// mnemonics (Alt+D, F, H, I, M, S, V) and Alt+Space belong to Windows alone; every other
// key, a lone Alt included, goes to the guest only, so an Alt tap does not open the menu.
SystemKeyRoute routeSystemKey(uint32_t virtualKey, uint32_t keyData);
// WM_SYSCHAR goes to DefWindowProcW only for a mnemonic letter or the space.
bool systemCharGoesToWindows(char16_t ch);

class KeyboardInput {
public:
    KeyOutcome onKey(const KeyMessage& message, const KeyContext& context);
    // WM_CHAR, and WM_UNICHAR up to 0xFFFF.
    void onChar(char16_t ch);
    // Breaks for every held key at the end of the queue; the next Ctrl poll starts afresh.
    void releaseAll();
    // A reset or processor change: the queue and the held keys are dropped, nothing is sent.
    void discardAll();
    // The Ctrl keys as the keyboard reports them (bit 0 left, bit 1 right); called on a
    // tick when no key message is waiting, so that a lost Ctrl key-up is caught.
    void pollCtrl(uint8_t ctrlState);
    // Whether pollCtrl with this state would do anything.
    bool ctrlPollChanges(uint8_t ctrlState) const { return ctrlState != ctrlPoll_; }
    // The codes to post on this tick.
    std::vector<uint8_t> takeForTick(bool paused) { return queue_.takeForTick(paused); }

    const KeyboardState& state() const { return keyboard_; }
    const ScanCodeQueue& queue() const { return queue_; }

private:
    KeyboardState keyboard_;
    uint8_t ctrlPoll_ = 0;
    ScanCodeQueue queue_;
};
