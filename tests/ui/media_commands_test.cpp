// Commands without a dialog: the drive each window-opening command shows, and the
// requests of Eject, Clear Recent, Restore Floppies and Write Protection.
#include "ui/media/media_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MediaCommands, OpeningCommandsNameTheirDrive)
{
    // 2001 and 2018 must give an empty optional rather than 0, since 0 is the drive that 2004
    // opens.
    const std::vector<std::pair<int32_t, std::optional<int32_t>>> table{
        {2000, 2}, {2011, 2}, {2003, 3}, {2004, 0}, {2005, 1}, {2001, std::nullopt}, {2018, std::nullopt}};
    for (const auto& [id, drive] : table)
        EXPECT_EQ(mediaCommandDrive(id), drive) << id;
}

TEST(MediaCommands, DirectRequestsCarryTheDriveAndTheOppositeOfTheState)
{
    // Drive 1 starts read-only and drive 0 keeps its default, so 2022 asks for enabled false on
    // drive 1 and true on drive 0. Restore is on, so 2020 asks for false.
    MachineStatus status;
    status.drives[1].readOnly = true;
    status.restoreRemovable = true;
    struct Case {
        int32_t id;
        int32_t drive;
        MediaRequestKind kind;
        bool enabled;
    };
    const std::vector<Case> cases{
        {2006, 1, MediaRequestKind::EjectFloppy, false},         {2019, 2, MediaRequestKind::ClearRecent, false},
        {2020, 2, MediaRequestKind::SetRestoreRemovable, false}, {2022, 1, MediaRequestKind::SetWriteProtection, false},
        {2022, 0, MediaRequestKind::SetWriteProtection, true},
    };
    for (const Case& test : cases) {
        const std::optional<MediaRequest> request = directMediaRequest(test.id, test.drive, status);
        // Ends the test on an empty optional, which the lines below would otherwise dereference.
        ASSERT_TRUE(request.has_value()) << test.id;
        EXPECT_EQ(request->kind, test.kind) << test.id;
        EXPECT_EQ(request->drive.slot(), test.drive) << test.id;
        EXPECT_EQ(request->enabled, test.enabled) << test.id << " drive " << test.drive;
    }
    EXPECT_FALSE(directMediaRequest(2022, 3, status).has_value()) << "D: has no protection";
    EXPECT_FALSE(directMediaRequest(2024, 2, status).has_value());
}

TEST(MediaCommands, BlankFloppyChoicesGiveTheirCapacityOnAFloppyDrive)
{
    // The capacities are whole kilobytes: 368640 is 360 * 1024, 737280 is 720 * 1024, 1228800 is
    // 1200 * 1024 and 1474560 is 1440 * 1024.
    const std::vector<std::pair<int32_t, uint64_t>> sizes{{101, 368640}, {102, 737280}, {103, 1228800}, {104, 1474560}};
    for (const auto& [choice, bytes] : sizes) {
        const std::optional<MediaRequest> request = blankFloppyRequest(choice, 1);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->kind, MediaRequestKind::NewBlankFloppy);
        EXPECT_EQ(request->blankCapacity, bytes);
        EXPECT_EQ(request->drive, kDriveB);
    }
    EXPECT_EQ(blankFloppyRequest(101, 2)->drive, kDriveA) << "from C: the floppy goes to A:";
    // 100 and 105 lie just outside the valid choices 101 to 104, and 2 is IDCANCEL, the usual
    // result of a cancelled Windows dialog.
    for (int32_t cancelled : {2, 0, 100, 105})
        EXPECT_FALSE(blankFloppyRequest(cancelled, 0).has_value()) << cancelled;
}

}  // namespace
