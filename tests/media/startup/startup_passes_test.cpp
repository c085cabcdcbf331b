// The three passes together: every fixture disk changes once, then never again, a
// change needed only by a later pass still lands, and a failing later pass keeps
// nothing of the earlier ones.
#include "media/startup/startup_passes.h"

#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "media/startup/startup_banner.h"
#include "tests/media/startup/guest_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace guestfixture;

// The image with the text as C:\NAME, replacing a file of that name.
DiskImage withRootFile(DiskImage image, const std::string& name, const std::string& text)
{
    testsupport::TempDir host;
    testsupport::writeFile(host / name, bytes(text));
    ImportRequest request;
    request.destination = "C:\\";
    // Needed where the disk already has a file of that name, so that the test's text takes its
    // place.
    request.policy = ConflictPolicy::Replace;
    return importIntoC(std::move(image), {host / name}, request).image;
}

// An empty result means the passes found nothing to change. The first run must therefore give an
// image for each fixture, and the second run, fed with that image, must give none.
TEST(StartupPasses, SecondRunOverEveryFixtureChangesNothing)
{
    testsupport::TempDir staging;
    int runs = 0;
    for (const PassFixture& fixture : passFixtures()) {
        const BuiltFixture built(fixture);
        // The counter goes up before each run, so no two runs share a staging name: the first
        // fixture uses startup-1.img and startup-2.img, the second startup-3.img and
        // startup-4.img.
        std::optional<DiskImage> first = runStartupPasses(built.disk.image(), built.assets.path(),
                                                          staging / ("startup-" + std::to_string(++runs) + ".img"));
        // Stops the whole test on failure, because the next run dereferences the result.
        ASSERT_TRUE(first) << fixture.name;
        EXPECT_FALSE(
            runStartupPasses(*first, built.assets.path(), staging / ("startup-" + std::to_string(++runs) + ".img")))
            << fixture.name;
    }
}

TEST(StartupPasses, OlderSetUpIsBroughtUpToDate)
{
    testsupport::TempDir staging;
    // Chosen by position: the expectations below fit the third fixture, so a new fixture put
    // before it would change what this test looks at.
    const PassFixture fixture = passFixtures()[2];
    const BuiltFixture built(fixture);
    std::optional<DiskImage> result = runStartupPasses(built.disk.image(), built.assets.path(), staging / "s.img");
    ASSERT_TRUE(result);
    // The search below must return 0, so the text has to open the file; finding it further down
    // fails as well.
    const std::string autoexec = guestText(*result, "C:\\AUTOEXEC.BAT");
    // The banner rule puts "@echo off" before the driver lines the first pass put first.
    EXPECT_EQ(
        autoexec.find("@echo off\r\n@REM Oxbrin DOS mouse - COM1 / IRQ4\r\n@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n"
                      "@echo off\r\necho Oxbrin Personal Computer 5150\r\n"),
        0u)
        << autoexec;
    // The line ends on both sides of the text make this a match of the whole line, so one more
    // folder at the end of the path would fail.
    EXPECT_NE(autoexec.find("\r\npath C:\\;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER\r\n"),
              std::string::npos)
        << autoexec;
    EXPECT_EQ(guestText(*result, "C:\\WINDOWS\\MOUSE.INI"), "[mouse]\r\nMouseType=Serial1\r\n");
    EXPECT_EQ(guestText(*result, "C:\\UTILS\\OLDTOOL.COM"), "<absent>");
    EXPECT_EQ(guestText(*result, "C:\\UTILS\\GWBASIC\\GWBASIC.EXE"), "<absent>");
    EXPECT_EQ(guestText(*result, "C:\\DEMOS\\KEEP.TXT"), "mine");
    // Looks for folder rows, which end in a backslash; C:\UTILS\GWBASIC has to be gone itself, not
    // just emptied of its program.
    for (const std::string& row : tree(*result)) {
        EXPECT_NE(row, "C:\\APPS\\");
        EXPECT_NE(row, "C:\\UTILS\\GWBASIC\\");
    }
}

TEST(StartupPasses, ChangeNeededOnlyByLaterPassesLandsOnASettledDisk)
{
    testsupport::TempDir staging;
    FixtureAssets assets;
    FixtureDisk disk;
    // This first run takes all pending changes, so whatever the later runs do comes from the row's
    // own unsettle step.
    std::optional<DiskImage> settled = runStartupPasses(disk.image(), assets.path(), staging / "first.img");
    ASSERT_TRUE(settled);
    const std::string oldReadme =
        "Oxbrin Personal Computer 5150\r\nMS-DOS 4.00 is built from MIT-licensed source; see LICENSE.TXT.\r\n";
    // The unsettle function takes its image by value, so each row starts from the same settled
    // disk and leaves it alone for the next row.
    struct Case {
        const char* name;
        std::function<DiskImage(DiskImage)> unsettle;
        std::string readme;  // expected C:\README.TXT afterwards
    };
    // The settled disk has no README.TXT. The first row expects it to stay absent, so the passes
    // must not create one; the second puts an old text there and expects the current one in its
    // place.
    const Case cases[] = {
        {"supplied program deleted: the last pass alone",
         [](DiskImage image) {
             return modifyDosItem(std::move(image), DosItemOperation::Delete, "C:\\UTILS\\CALC.COM", "");
         },
         "<absent>"},
        {"old README and supplied program deleted: the last two passes",
         [&](DiskImage image) {
             image = withRootFile(std::move(image), "README.TXT", oldReadme);
             return modifyDosItem(std::move(image), DosItemOperation::Delete, "C:\\UTILS\\CALC.COM", "");
         },
         std::string(kCurrentReadme)},
    };
    int runs = 0;
    for (const Case& row : cases) {
        const DiskImage input = row.unsettle(*settled);
        // A second copy to compare with after the run: the passes must return their changes as a
        // new image and leave the one passed in as it was.
        const DiskImage untouched = input;
        std::optional<DiskImage> result =
            runStartupPasses(input, assets.path(), staging / ("run-" + std::to_string(++runs) + ".img"));
        ASSERT_TRUE(result) << row.name;
        EXPECT_EQ(input, untouched) << row.name;
        // The restored program is checked in both rows, so in the second row the README change and
        // the software change must land in the same run.
        EXPECT_EQ(guestText(*result, "C:\\UTILS\\CALC.COM"), "calc program") << row.name;
        EXPECT_EQ(guestText(*result, "C:\\README.TXT"), row.readme) << row.name;
        // Every pass agrees with the changed image: nothing is left to do.
        EXPECT_FALSE(runStartupPasses(*result, assets.path(), staging / ("run-" + std::to_string(++runs) + ".img")))
            << row.name;
    }
}

// Without the package manifest the run ends in an exception and returns no image. What is left to
// check is that the caller's disk still equals the copy taken beforehand.
TEST(StartupPasses, LaterFailureKeepsNothing)
{
    testsupport::TempDir staging;
    FixtureAssets assets;
    assets.remove("bundled/PACKAGES.TXT");
    FixtureDisk disk;
    const DiskImage before = disk.image();
    // The thrown helper gives the message of the exception as text, so this also proves that the
    // run failed for the expected reason.
    EXPECT_EQ(testdisk::thrown([&] { runStartupPasses(disk.image(), assets.path(), staging / "s.img"); }),
              "Bundled software manifest is missing.");
    EXPECT_EQ(disk.image(), before);
}

}  // namespace
