// Start-up pass 1: the supplied serial mouse driver in C:\OXBMOUSE and a line in
// AUTOEXEC.BAT that loads a driver.
#include "media/startup/dos_mouse_driver.h"

#include "tests/media/startup/guest_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace guestfixture;
using testdisk::thrown;

// 37 + 38 bytes with the CR LF pairs, which is the 75 that the empty-disk test expects as the size
// of AUTOEXEC.BAT.
const std::string kLines = "@REM Oxbrin DOS mouse - COM1 / IRQ4\r\n@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n";

class DosMouseDriver : public ::testing::Test {
protected:
    // Each run gets a fresh staging folder, as every start-up does.
    std::optional<DiskImage> run(const DiskImage& image)
    {
        // The counter goes up before the name is built, so successive calls stage to
        // startup-1.img, startup-2.img and so on, and a repeated pass does not reuse the first
        // one's path.
        return installDosMouseDriver(image, assets.path(), staging / ("startup-" + std::to_string(++runs) + ".img"));
    }

    // The driver bytes equal the asset, while CTMOUSE.TXT differs from its asset and COPYING.TXT
    // is left out. Tests can thus tell an overwritten file from a kept one, and a restored file
    // from one still missing.
    void installSuppliedDriver()
    {
        disk.file("C:\\OXBMOUSE\\CTMOUSE.EXE", suppliedDriver());
        disk.file("C:\\OXBMOUSE\\CTMOUSE.TXT", "my notes");
    }

    FixtureAssets assets;
    testsupport::TempDir staging;
    FixtureDisk disk;
    int runs = 0;
};

TEST_F(DosMouseDriver, EmptyDiskGetsFolderFilesAndTheTwoLines)
{
    std::optional<DiskImage> result = run(disk.image());
    ASSERT_TRUE(result);
    EXPECT_EQ(tree(*result),
              (std::vector<std::string>{"C:\\AUTOEXEC.BAT 75", "C:\\OXBMOUSE\\", "C:\\OXBMOUSE\\COPYING.TXT 15",
                                        "C:\\OXBMOUSE\\CTMOUSE.EXE 3000", "C:\\OXBMOUSE\\CTMOUSE.TXT 22"}));
    EXPECT_EQ(guestText(*result, "C:\\AUTOEXEC.BAT"), kLines);
    const std::vector<uint8_t> driver = suppliedDriver();
    EXPECT_EQ(guestText(*result, "C:\\OXBMOUSE\\CTMOUSE.EXE"), std::string(driver.begin(), driver.end()));
    EXPECT_FALSE(run(*result)) << "a second start changes nothing";
}

TEST_F(DosMouseDriver, OldStartupTextFollowsTheLinesByteForByte)
{
    // None of these texts counts as loading a driver, not even "LH /L:1 MOUSE", where the word
    // after LH is an option. Placed in front, the new lines also stay ahead of a closing ^Z, at
    // which DOS stops reading.
    for (std::string old :
         {std::string("@ECHO OFF\r\nPROMPT $P$G\r\n"), std::string("@ECHO OFF\r\nCLS"),
          std::string("@echo off\nprompt $p$g\n"), std::string("@ECHO OFF\r\n\x1A"), std::string("LH /L:1 MOUSE\r\n"),
          std::string("REM MOUSE\r\nDEVICE=C:\\MOUSE.SYS\r\n"), std::string("@\r\n"), std::string()}) {
        FixtureDisk fresh;
        fresh.file("C:\\AUTOEXEC.BAT", old);
        std::optional<DiskImage> result = run(fresh.image());
        ASSERT_TRUE(result) << old;
        EXPECT_EQ(guestText(*result, "C:\\AUTOEXEC.BAT"), kLines + old);
        EXPECT_FALSE(run(*result)) << old;
    }
}

TEST_F(DosMouseDriver, SuppliedDriverAndAnyDriverLineLeaveTheDiskAlone)
{
    installSuppliedDriver();  // COPYING.TXT missing: not restored while nothing else is to do
    for (const char* autoexec : {"LH C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n", "@ECHO OFF\r\nC:\\UTIL\\MOUSE.COM\r\n",
                                 "rem\nlh ctmouse", "PATH C:\\\r\n@c:mouse /y\r\n\x1A"}) {
        // The copy takes the image and its folder map together, so each AUTOEXEC.BAT is added to a
        // disk that still holds just the driver files.
        FixtureDisk withLine = disk;
        withLine.file("C:\\AUTOEXEC.BAT", autoexec);
        EXPECT_FALSE(run(withLine.image())) << autoexec;
    }
}

TEST_F(DosMouseDriver, PresentDriverWithoutLineGetsLinesAndMissingFilesOnly)
{
    // Same driver files as in the test above, but no line loads a driver. The pass now has work to
    // do, so it also adds COPYING.TXT, yet keeps "my notes".
    installSuppliedDriver();
    disk.file("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
    std::optional<DiskImage> result = run(disk.image());
    ASSERT_TRUE(result);
    EXPECT_EQ(guestText(*result, "C:\\AUTOEXEC.BAT"), kLines + "@ECHO OFF\r\n");
    EXPECT_EQ(guestText(*result, "C:\\OXBMOUSE\\CTMOUSE.TXT"), "my notes");
    EXPECT_EQ(guestText(*result, "C:\\OXBMOUSE\\COPYING.TXT"), "Licence text.\r\n");
}

TEST_F(DosMouseDriver, RefusesToReplaceAnotherDriver)
{
    disk.file("C:\\OXBMOUSE\\CTMOUSE.EXE", "another driver");
    // A line that loads a driver does not excuse foreign bytes in CTMOUSE.EXE: the pass still
    // throws.
    disk.file("C:\\AUTOEXEC.BAT", "MOUSE\r\n");
    const DiskImage before = disk.image();
    EXPECT_EQ(thrown([&] { run(disk.image()); }),
              "C:\\OXBMOUSE\\CTMOUSE.EXE already contains a different driver; it was not replaced.");
    EXPECT_EQ(disk.image(), before);
}

TEST_F(DosMouseDriver, FailuresNameTheirCause)
{
    FixtureDisk fileNamedLikeFolder;
    fileNamedLikeFolder.file("C:\\OXBMOUSE", "not a folder");
    EXPECT_EQ(thrown([&] { run(fileNamedLikeFolder.image()); }), "The selected DOS folder does not exist.");

    assets.remove("mouse/COPYING.TXT");
    EXPECT_NE(thrown([&] { run(disk.image()); }), "");

    assets.remove("mouse/CTMOUSE.EXE");
    EXPECT_NE(thrown([&] { run(disk.image()); }).find("file_size"), std::string::npos);

    testsupport::TempDir blocked;
    testsupport::writeFile(blocked / "file", {1});
    // The driver is back but COPYING.TXT is still gone, so the expected message also shows that
    // the staging folder is made before that missing file is noticed. A regular file stands where
    // the folder should be.
    assets.write("mouse/CTMOUSE.EXE", suppliedDriver());
    std::string message =
        thrown([&] { installDosMouseDriver(disk.image(), assets.path(), blocked / "file" / "startup.img"); });
    EXPECT_NE(message.find("create_directories"), std::string::npos) << message;
}

}  // namespace
