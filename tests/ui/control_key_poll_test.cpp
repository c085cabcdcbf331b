// When the tick may read the Ctrl keys, and what it reads.
#include "ui/control_key_poll.h"

#include <gtest/gtest.h>

// The first check proves that the baseline allows the poll. Each case then changes one fact of it,
// so a refusal can only come from the fact the row names. The facts the baseline leaves at their
// defaults must not block the poll either.
TEST(ControlKeyPoll, RunsOnlyWhileTheGuestHasTheKeyboard)
{
    ControlPollFacts guestHasKeys;
    guestHasKeys.running = true;
    guestHasKeys.windowEnabled = true;
    guestHasKeys.focused = true;
    guestHasKeys.foreground = true;
    EXPECT_TRUE(controlPollAllowed(guestHasKeys));

    struct Case {
        const char* name;
        // A pointer to member, so a row can say which fact it changes.
        bool ControlPollFacts::*field;
        bool value;
    };
    const Case cases[] = {
        {"a menu is open", &ControlPollFacts::inMenu, true},
        {"a panel is open", &ControlPollFacts::panelOpen, true},
        {"the machine is not running", &ControlPollFacts::running, false},
        {"the machine is paused", &ControlPollFacts::paused, true},
        {"the window is disabled", &ControlPollFacts::windowEnabled, false},
        {"the window lost the focus", &ControlPollFacts::focused, false},
        {"another program is in front", &ControlPollFacts::foreground, false},
        {"a key message waits", &ControlPollFacts::keyMessageWaiting, true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the change of one case out of the next.
        ControlPollFacts facts = guestHasKeys;
        facts.*c.field = c.value;
        EXPECT_FALSE(controlPollAllowed(facts)) << c.name;
    }
}

// Bit 0 of the state is the left key and bit 1 the right. The generic flag counts only when
// neither side is down: false, false, true gives 1, as if left. A side that is down stands without
// it: false, true, false gives 2.
TEST(ControlKeyPoll, StateFromTheSidesWithTheGenericFallback)
{
    struct Case {
        bool left, right, either;
        uint8_t state;
    };
    for (const Case& c : {Case{false, false, false, 0}, Case{true, false, true, 1}, Case{false, true, true, 2},
                          Case{true, true, true, 3}, Case{false, false, true, 1}, Case{false, true, false, 2}})
        EXPECT_EQ(controlKeyState(c.left, c.right, c.either), c.state) << c.left << c.right << c.either;
}
