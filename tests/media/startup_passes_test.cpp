// The three passes together: every fixture disk changes once, then never again, and a
// failing later pass keeps nothing of the earlier ones.
#include "media/startup_passes.h"

#include "tests/media/guest_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace guestfixture;

// Feeds the first run's image to the second run, which must return nothing, the sign that no pass
// sees work left.
TEST(StartupPasses, SecondRunOverEveryFixtureChangesNothing)
{
    testsupport::TempDir staging;
    int runs = 0;
    for (const PassFixture& fixture : passFixtures()) {
        // Assets and disk are made anew for each fixture, so one fixture's changes can't leak into
        // the next. Both have to be adjusted before image() and path() are handed to the passes.
        FixtureAssets assets;
        fixture.adjustAssets(assets);
        FixtureDisk disk;
        fixture.fillDisk(disk);
        std::optional<DiskImage> first =
            runStartupPasses(disk.image(), assets.path(), staging / ("startup-" + std::to_string(++runs) + ".img"));
        ASSERT_TRUE(first) << fixture.name;
        // Takes the next number, so this run doesn't share a staging file with the first.
        EXPECT_FALSE(runStartupPasses(*first, assets.path(), staging / ("startup-" + std::to_string(++runs) + ".img")))
            << fixture.name;
    }
}

TEST(StartupPasses, OlderSetUpIsBroughtUpToDate)
{
    testsupport::TempDir staging;
    // The texts expected below belong to the fixture at index 2; reordering the list would break
    // them.
    const PassFixture fixture = passFixtures()[2];
    FixtureAssets assets;
    fixture.adjustAssets(assets);
    FixtureDisk disk;
    fixture.fillDisk(disk);
    std::optional<DiskImage> result = runStartupPasses(disk.image(), assets.path(), staging / "s.img");
    ASSERT_TRUE(result);
    // Compared by position below: 0 means that AUTOEXEC.BAT begins with these lines.
    const std::string autoexec = guestText(*result, "C:\\AUTOEXEC.BAT");
    // The banner rule puts "@echo off" before the driver lines the first pass put first.
    EXPECT_EQ(autoexec.find("@echo off\r\n@REM Oxbrin DOS mouse - COM1 / IRQ4\r\n@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n"
                            "@echo off\r\necho Oxbrin Personal Computer 5150\r\n"),
              0u)
        << autoexec;
    // Enclosed in line ends, so neither a further folder nor a different start of the line is
    // accepted.
    EXPECT_NE(autoexec.find("\r\npath C:\\;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER\r\n"),
              std::string::npos)
        << autoexec;
    EXPECT_EQ(guestText(*result, "C:\\WINDOWS\\MOUSE.INI"), "[mouse]\r\nMouseType=Serial1\r\n");
    EXPECT_EQ(guestText(*result, "C:\\UTILS\\OLDTOOL.COM"), "<absent>");
    EXPECT_EQ(guestText(*result, "C:\\UTILS\\GWBASIC\\GWBASIC.EXE"), "<absent>");
    EXPECT_EQ(guestText(*result, "C:\\DEMOS\\KEEP.TXT"), "mine");
    // A folder appears in the listing with a closing backslash, so these two rows would show up
    // even for empty folders.
    for (const std::string& row : tree(*result)) {
        EXPECT_NE(row, "C:\\APPS\\");
        EXPECT_NE(row, "C:\\UTILS\\GWBASIC\\");
    }
}

TEST(StartupPasses, LaterFailureKeepsNothing)
{
    testsupport::TempDir staging;
    FixtureAssets assets;
    // The copy in "before" is needed because this run throws and gives no image to look at; the
    // check is that the disk passed in has kept its bytes.
    assets.remove("bundled/PACKAGES.TXT");
    FixtureDisk disk;
    const DiskImage before = disk.image();
    EXPECT_EQ(testdisk::thrown([&] { runStartupPasses(disk.image(), assets.path(), staging / "s.img"); }),
              "Bundled software manifest is missing.");
    EXPECT_EQ(disk.image(), before);
}

}  // namespace
