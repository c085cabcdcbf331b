// The ledger of keys the self-test holds through operating-system input: what went down
// and did not come up is released once, in the order it went down.
#include "selftest/held_inputs.h"

#include <gtest/gtest.h>

namespace {

constexpr HeldKey kRightCtrl{0xA3, true};
constexpr HeldKey kLeftCtrl{0xA2, false};
constexpr HeldKey kShift{0x10, false};

TEST(HeldInputs, KeysStillDownAreTakenOnceInTheOrderTheyWentDown)
{
    HeldInputs held;
    held.note(kShift, true);
    held.note(kRightCtrl, true);
    held.note(kRightCtrl, true);  // a repeat is one key
    held.note(kLeftCtrl, true);
    held.note(kShift, false);
    held.note(HeldKey{0xA3, false}, false);  // the same key without the extended flag is another key
    EXPECT_TRUE(held.holds(kRightCtrl));
    EXPECT_FALSE(held.holds(kShift));
    EXPECT_EQ(held.takeAll(), (std::vector<HeldKey>{kRightCtrl, kLeftCtrl}));
    EXPECT_FALSE(held.any());
    EXPECT_TRUE(held.takeAll().empty());
}

TEST(HeldInputs, AKeyUpWithoutADownChangesNothing)
{
    HeldInputs held;
    held.note(kRightCtrl, false);
    EXPECT_FALSE(held.any());
}

}  // namespace
