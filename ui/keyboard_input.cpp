/*
 * Decides whether a key message becomes queued scan codes, an action for the window, or nothing.
 * KeyboardState knows which keys are held and works out the codes; the queue keeps them until a
 * tick takes them. What KeyboardState returns has to reach the queue, or the guest's idea of the
 * held keys drifts from the state kept here.
 */
#include "ui/keyboard_input.h"

#include "ui/typed_text.h"
#include "ui/virtual_keys.h"

namespace {

bool isMenuMnemonic(uint32_t virtualKey)
{
    switch (virtualKey) {
    case 'D':
    case 'F':
    case 'H':
    case 'I':
    case 'M':
    case 'S':
    case 'V':
        return true;
    default:
        return false;
    }
}

int32_t shortcutDrive(uint32_t virtualKey)
{
    switch (virtualKey) {
    case 'A':
        return 0;
    case 'B':
        return 1;
    case 'C':
    case 'M':
        return 2;
    case 'D':
        return 3;
    default:
        return -1;
    }
}

bool isCtrlKey(uint32_t virtualKey)
{
    return virtualKey == vk::Control || virtualKey == vk::LeftControl || virtualKey == vk::RightControl;
}

}  // namespace

SystemKeyRoute routeSystemKey(uint32_t virtualKey, uint32_t keyData)
{
    if (virtualKey == vk::Return || virtualKey == vk::F4 || virtualKey == vk::Menu)
        return {true, false};
    // The Alt bit is tested as well because Windows also sends system key messages without Alt,
    // for F10 for instance.
    if ((keyData & keydata::AltContext) && (isMenuMnemonic(virtualKey) || virtualKey == vk::Space))
        return {false, true};
    return {true, false};
}

bool systemCharGoesToWindows(char16_t ch)
{
    // Letter virtual keys equal the upper-case ASCII codes, so 'f' (0x66) less 32 becomes 'F'
    // (0x46) and matches the mnemonic table.
    const char16_t upper = ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
    return upper == u' ' || (upper < 128 && isMenuMnemonic(upper));
}

KeyOutcome KeyboardInput::onKey(const KeyMessage& message, const KeyContext& context)
{
    const uint32_t key = message.virtualKey;
    // A packet key carries injected Unicode text, not a real key; its character comes through
    // onChar.
    if (key == vk::Packet)
        return {};
    if (context.ignoreCtrl && isCtrlKey(key))
        return {};

    uint32_t data = message.keyData;
    if (isCtrlKey(key)) {
        // Ctrl gets its scan code whatever the message said. Only the sided keys settle the
        // extended bit; the plain Control key keeps the one it came with.
        data = (data & ~keydata::ScanCodeMask) | (uint32_t{scancode::Ctrl} << keydata::ScanCodeShift);
        if (key == vk::RightControl)
            data |= keydata::Extended;
        else if (key == vk::LeftControl)
            data &= ~keydata::Extended;
    } else if ((data & keydata::ScanCodeMask) == 0 && context.scanCodeOfKey) {
        // A mapping of 0xE04B gives scan code 0x4B and sets the extended bit; one of 0x004B gives
        // the plain twin.
        const uint32_t mapped = context.scanCodeOfKey(key);
        data |= (mapped & 0xFF) << keydata::ScanCodeShift;
        if ((mapped >> 8) == 0xE0)
            data |= keydata::Extended;
    }
    const auto scanCode = static_cast<uint8_t>((data & keydata::ScanCodeMask) >> keydata::ScanCodeShift);
    const bool extended = (data & keydata::Extended) != 0;
    const bool repeat = (data & keydata::PreviouslyDown) != 0;
    const bool alt = (data & keydata::AltContext) != 0;

    // The letter never reaches translate, so its key-up later finds nothing held and sends no
    // break.
    if (message.down && context.driveShortcuts && shortcutDrive(key) >= 0)
        return {KeyAction::OpenDrive, shortcutDrive(key)};
    if (key == vk::Return && alt)
        return {};
    if (key == vk::F4 && alt)
        return message.down ? KeyOutcome{KeyAction::Close, -1} : KeyOutcome{};
    if (key == vk::Pause) {
        // Ctrl + Num Lock is the XT keyboard's Pause.
        if (message.down && !repeat)
            queue_.append(keyboard_.modifiedKeySequence(scancode::Ctrl, scancode::NumLock));
        // The whole sequence went out on the key-down and left no key held, so the key-up has
        // nothing to send.
        return {};
    }
    if (key == vk::Snapshot) {
        // Shift + keypad * is the XT keyboard's Print Screen.
        if (message.down && !repeat)
            queue_.append(keyboard_.modifiedKeySequence(scancode::LeftShift, scancode::KeypadStar));
        return {};
    }
    queue_.append(keyboard_.translate(scanCode, extended, message.down, repeat));
    return {};
}

void KeyboardInput::onChar(char16_t ch)
{
    queue_.append(keyboard_.filterTypedCodes(charToScanCodes(ch)));
}

void KeyboardInput::releaseAll()
{
    queue_.append(keyboard_.releaseAll());
    // With 0 remembered, a Ctrl still held (state 1, say) counts as a change at the next poll and
    // is pressed again for the guest.
    ctrlPoll_ = 0;
}

void KeyboardInput::discardAll()
{
    queue_.clear();
    // Called only to clear the held keys; the break codes it returns are dropped.
    keyboard_.releaseAll();
}

void KeyboardInput::pollCtrl(uint8_t ctrlState)
{
    if (!ctrlPollChanges(ctrlState))
        return;
    ctrlPoll_ = ctrlState;
    // If key messages already told of the change, the held count agrees and this adds no code.
    queue_.append(keyboard_.reconcileCtrl(ctrlState));
}
