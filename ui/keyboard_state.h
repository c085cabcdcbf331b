// Windows key events as XT set-1 scan codes: make = code, break = code | 0x80, no 0xE0
// prefixes. An extended key (right Ctrl, right Alt, the cursor block, keypad Enter and
// slash) sends the code of its plain twin; holding both twins presses the key once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct KeyboardState {
    // 1 while a variant is down; index = scan code, + 128 for the extended variant.
    std::array<uint8_t, 256> down{};
    // Variants of each scan code held (0, 1 or 2).
    std::array<int32_t, 128> pressCount{};
    // A second variant went down while the first was held.
    std::array<uint8_t, 128> extraVariantDown{};

    // Zero or one code for a key event.
    std::vector<uint8_t> translate(uint8_t scanCode, bool extended, bool isDown, bool repeat);
    // A key pressed and released inside a modifier, the modifier pressed around it only
    // when it is not held already. The state is not changed.
    std::vector<uint8_t> modifiedKeySequence(uint8_t modifier, uint8_t key) const;
    // The break codes of every held key, ascending; the state is cleared.
    std::vector<uint8_t> releaseAll();
    // Typed-text codes that may be sent while the user holds keys: a held key is neither
    // released nor its modifier pressed a second time.
    std::vector<uint8_t> filterTypedCodes(const std::vector<uint8_t>& codes) const;
    // Takes the Ctrl state read from the keyboard (bit 0 left, bit 1 right) as the truth;
    // returns the make or break the guest needs to agree, if any.
    std::vector<uint8_t> reconcileCtrl(uint8_t ctrlState);
};

namespace scancode {
constexpr uint8_t Break = 0x80;
constexpr uint8_t Escape = 0x01;
constexpr uint8_t Ctrl = 0x1D;
constexpr uint8_t LeftShift = 0x2A;
constexpr uint8_t RightShift = 0x36;
constexpr uint8_t KeypadStar = 0x37;  // and Print Screen
constexpr uint8_t Alt = 0x38;
constexpr uint8_t CapsLock = 0x3A;
constexpr uint8_t NumLock = 0x45;
constexpr uint8_t ScrollLock = 0x46;
constexpr uint8_t Last = 0x53;  // keypad Del: the XT keyboard's 83 keys end here
}  // namespace scancode
