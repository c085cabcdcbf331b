/*
 * Turns text into key events and key events into message parameters. The script queues the events
 * and takes them from the front, so their order here is the order in which the guest gets the
 * keys.
 */
#include "selftest/self_test_keys.h"

#include "selftest/self_test_failure.h"

#include <array>

namespace {

constexpr int32_t kLeftShift = 0x2A;

// Indexed by distance from 'a' or 'A': 'c' gives index 2, code 0x2E.
constexpr std::array<int32_t, 26> kLetterCodes = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct TypedKey {
    int32_t scanCode = 0;
    bool shifted = false;
};

TypedKey typedKey(char ch)
{
    if (ch >= 'a' && ch <= 'z')
        return {kLetterCodes[static_cast<size_t>(ch - 'a')], false};
    if (ch >= 'A' && ch <= 'Z')
        return {kLetterCodes[static_cast<size_t>(ch - 'A')], true};
    switch (ch) {
    case '\r':
        return {0x1C, false};
    case ' ':
        return {0x39, false};
    case '.':
        return {0x34, false};
    case '>':
        return {0x34, true};
    case '_':
        return {0x0C, true};
    default:
        throw SelfTestFailure(kBadSmokeCharacter);
    }
}

}  // namespace

void appendTypedKeys(std::string_view text, std::deque<SelfTestKeyEvent>& events)
{
    for (char ch : text) {
        const TypedKey key = typedKey(ch);
        // Shift is pressed and released around each shifted character, so no Shift stays down
        // between characters. 'A' gives 0x2A down, 0x1E down, 0x1E up, 0x2A up.
        if (key.shifted)
            events.push_back({kLeftShift, true});
        events.push_back({key.scanCode, true});
        events.push_back({key.scanCode, false});
        if (key.shifted)
            events.push_back({kLeftShift, false});
    }
}

uint32_t keyMessageParam(const SelfTestKeyEvent& event)
{
    // For scan code 0x1E a press gives 0x001E0001 and a release 0xC01E0001.
    const auto scan = static_cast<uint32_t>(event.scanCode) << 16;
    return event.down ? (scan | 1u) : (scan | 0xC0000001u);
}
