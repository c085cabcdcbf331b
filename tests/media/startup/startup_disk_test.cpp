// The image the start-up passes share: the caller's bytes are only read; a change
// works on a copy that later reads see; a failure never leaves something to commit.
#include "media/startup/startup_disk.h"

#include "tests/media/startup/guest_fixture.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace guestfixture;

bool listed(StartupDisk& disk, const std::string& folder, const std::string& name)
{
    for (const DosDirEntry& entry : disk.view().listFolder(folder)) {
        if (entry.name == name)
            return true;
    }
    return false;
}

TEST(StartupDisk, ChangesWorkOnACopyThatLaterReadsSee)
{
    FixtureDisk fixture;
    fixture.file("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
    const DiskImage original = fixture.image();
    StartupDisk disk(fixture.image());
    EXPECT_EQ(disk.view().readFile("C:\\AUTOEXEC.BAT"), bytes("@ECHO OFF\r\n"));

    disk.modifyItem(DosItemOperation::NewFolder, "C:\\", "OXBMOUSE");
    EXPECT_TRUE(listed(disk, "C:\\", "OXBMOUSE"));
    disk.modifyItem(DosItemOperation::Delete, "C:\\AUTOEXEC.BAT", "");
    EXPECT_FALSE(listed(disk, "C:\\", "AUTOEXEC.BAT"));
    EXPECT_EQ(fixture.image(), original);

    std::optional<DiskImage> result = disk.takeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(tree(*result), std::vector<std::string>{"C:\\OXBMOUSE\\"});
}

TEST(StartupDisk, FailuresKeepTheirSentencesAndLeaveNothingToCommit)
{
    FixtureDisk fixture;
    StartupDisk unchanged(fixture.image());
    EXPECT_FALSE(unchanged.takeResult());

    // A failed check is not remembered as a pass.
    const DiskImage garbage(4'194'304, 0);
    StartupDisk broken(garbage);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(testdisk::thrown([&] { broken.view(); }),
                  "Choose a raw partitioned FAT16 hard disk (2 to 512 MB). VHD/VHDX/QCOW and floppy images are not "
                  "supported as C:.");
    }

    // A change that fails after an earlier one: neither the original nor a half-done
    // image comes back as the result.
    StartupDisk disk(fixture.image());
    disk.modifyItem(DosItemOperation::NewFolder, "C:\\", "GAMES");
    EXPECT_EQ(testdisk::thrown([&] { disk.modifyItem(DosItemOperation::NewFolder, "C:\\", "GAMES"); }),
              "That DOS name already exists.");
    EXPECT_THROW(disk.takeResult(), std::logic_error);
}

}  // namespace
