/*
 * Tracks the held keys so that the guest sees one make and one break per scan code, even where
 * Windows has two variants of a key. The entries in down are per variant, and pressCount is the
 * sum of a code's two entries. Apart from repeats, translate sends a code only when that count
 * leaves zero or returns to it. The typed-text and modified-key helpers read this state without
 * changing it.
 */
#include "ui/keyboard_state.h"

#include <bit>

namespace {

constexpr uint8_t breakOf(uint8_t code)
{
    return static_cast<uint8_t>(code | scancode::Break);
}

// Keys whose auto-repeat the XT keyboard would send but that only confuse a guest
// (modifiers and locks toggling on every repeat).
bool repeatsSilently(uint8_t code)
{
    switch (code) {
    case scancode::Ctrl:
    case scancode::LeftShift:
    case scancode::RightShift:
    case scancode::Alt:
    case scancode::CapsLock:
    case scancode::NumLock:
    case scancode::ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::vector<uint8_t> KeyboardState::translate(uint8_t s, bool extended, bool isDown, bool repeat)
{
    // The limit also keeps the indexes in range: the highest is 0x53 + 128 = 211.
    if (s < 1 || s > scancode::Last)
        return {};
    // Extended fake shifts and the Print Screen part of extended sequences.
    if (extended && (s == scancode::LeftShift || s == scancode::RightShift || s == scancode::KeypadStar))
        return {};
    // Left Ctrl (0x1D) is index 29 and right Ctrl 157; flipping bit 0x80 leads from one to the
    // other.
    const int i = s + (extended ? 128 : 0);

    // Windows may report the release of Ctrl or Alt on the other variant than the press.
    if (!isDown && down[i] == 0 && (s == scancode::Ctrl || s == scancode::Alt) && extraVariantDown[s] == 0 &&
        pressCount[s] == 1 && down[i ^ 0x80] != 0) {
        // Left Ctrl was pressed (index 29) but the release names the right one (157): the held
        // twin is cleared and 0x9D sent, so Ctrl does not stick in the guest.
        down[i ^ 0x80] = 0;
        pressCount[s] = 0;
        extraVariantDown[s] = 0;
        return {breakOf(s)};
    }
    if (isDown && down[i] != 0) {
        // A second press without the repeat bit sends nothing.
        if (repeat && !repeatsSilently(s))
            return {s};
        return {};
    }
    if (isDown) {
        down[i] = 1;
        if (pressCount[s]++ == 0)
            return {s};
        // The count went from 1 to 2; the guest already has this key down.
        extraVariantDown[s] = 1;
        return {};
    }
    // The press was never recorded, for example because a shortcut took it, so no break is owed.
    if (down[i] == 0)
        return {};
    down[i] = 0;
    if (--pressCount[s] == 0) {
        extraVariantDown[s] = 0;
        return {breakOf(s)};
    }
    return {};
}

std::vector<uint8_t> KeyboardState::modifiedKeySequence(uint8_t modifier, uint8_t key) const
{
    const bool held = pressCount[modifier & 0x7F] != 0;
    std::vector<uint8_t> codes;
    if (!held)
        codes.push_back(modifier);
    // Ctrl with Num Lock gives 1D 45 C5 9D, or just 45 C5 while the user holds Ctrl, which then
    // stays down.
    codes.push_back(key);
    codes.push_back(breakOf(key));
    if (!held)
        codes.push_back(breakOf(modifier));
    return codes;
}

std::vector<uint8_t> KeyboardState::releaseAll()
{
    std::vector<uint8_t> codes;
    for (int code = 1; code < 128; ++code) {
        if (pressCount[code] != 0)
            codes.push_back(breakOf(static_cast<uint8_t>(code)));
    }
    down.fill(0);
    pressCount.fill(0);
    extraVariantDown.fill(0);
    return codes;
}

std::vector<uint8_t> KeyboardState::filterTypedCodes(const std::vector<uint8_t>& codes) const
{
    std::vector<uint8_t> out;
    for (uint8_t b : codes) {
        const uint8_t key = b & 0x7F;
        const bool modifierMake =
            b == scancode::Ctrl || b == scancode::LeftShift || b == scancode::RightShift || b == scancode::Alt;
        // With left Shift held, 2A and AA are dropped while a letter's 1E and 9E pass. The make of
        // a held letter passes too; only its break is dropped.
        if (pressCount[key] != 0 && (b >= scancode::Break || modifierMake))
            continue;
        out.push_back(b);
    }
    return out;
}

std::vector<uint8_t> KeyboardState::reconcileCtrl(uint8_t ctrlState)
{
    constexpr int ctrl = scancode::Ctrl;
    const int32_t before = pressCount[ctrl];
    down[ctrl] = ctrlState & 1;
    down[ctrl + 128] = (ctrlState >> 1) & 1;
    // State 3 means both Ctrl keys and a count of 2, just as two presses through translate would
    // leave it.
    pressCount[ctrl] = std::popcount(static_cast<unsigned>(ctrlState & 3));
    if (ctrlState == 3)
        extraVariantDown[ctrl] = 1;
    else if (ctrlState == 0)
        extraVariantDown[ctrl] = 0;
    // Only a move between no Ctrl and some Ctrl matters to the guest; going from 1 to 3 sends
    // nothing.
    if (ctrlState == 0 && before != 0)
        return {breakOf(scancode::Ctrl)};
    if (ctrlState != 0 && before == 0)
        return {scancode::Ctrl};
    return {};
}
