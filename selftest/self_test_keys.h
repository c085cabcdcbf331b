// The self-test's typed text: each character as XT set-1 make and break codes, sent one
// event per timer tick as scan-code-only key messages.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

inline constexpr char kBadSmokeCharacter[] = "Bad smoke-test character";

struct SelfTestKeyEvent {
    int32_t scanCode = 0;
    bool down = false;
    bool operator==(const SelfTestKeyEvent&) const = default;
};

// Appends (Shift down), key down, key up, (Shift up) for each character: a-z, A-Z (in
// the left Shift), carriage return, space, '.', '>' and '_'. Any other character throws
// SelfTestFailure(kBadSmokeCharacter); the events of the characters before it stay queued.
void appendTypedKeys(std::string_view text, std::deque<SelfTestKeyEvent>& events);

// The lParam of the key message: the scan code in bits 16-23, a repeat count of 1, and
// for a release the previous-state and transition bits.
uint32_t keyMessageParam(const SelfTestKeyEvent& event);
