/*
 * Checks that raw drive numbers turn into one of three slots or into no drive, with separate
 * conversions for BIOS numbers and slot indexes.
 */
#include "pc/drive_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Keeps "no drive" as an empty optional, so one comparison covers both accepted and refused
// numbers.
std::optional<int> slotOf(std::optional<DriveNumber> drive)
{
    return drive ? std::optional<int>(drive->slot()) : std::nullopt;
}

TEST(DriveNumber, NumbersFromOutsideMapToSlotsOrToNoDrive)
{
    struct Case {
        int number;
        std::optional<int> biosSlot;   // the slot of that BIOS number
        std::optional<int> indexSlot;  // the slot of that slot index
    };
    // The hard disk tells the two numberings apart: slot 2 is index 2 but BIOS number 0x80, and
    // neither number works in the other conversion.
    const Case cases[] = {
        {-1, std::nullopt, std::nullopt},
        {0, 0, 0},
        {1, 1, 1},
        {2, std::nullopt, 2},
        {3, std::nullopt, std::nullopt},
        {0x80, 2, std::nullopt},
        {0x81, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slotOf(DriveNumber::fromBios(c.number)), c.biosSlot) << c.number;
        EXPECT_EQ(slotOf(DriveNumber::fromIndex(c.number)), c.indexSlot) << c.number;
    }
    EXPECT_EQ(DriveNumber::fromIndex(2), kDriveC);
    EXPECT_EQ(kDriveC.bios(), 0x80);
}

}  // namespace
