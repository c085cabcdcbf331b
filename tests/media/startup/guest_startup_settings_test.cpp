// Start-up pass 2 on fixture disks: banner, README, PATH and the Windows mouse type.
#include "media/startup/guest_startup_settings.h"

#include "media/startup/startup_banner.h"
#include "tests/media/startup/guest_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace guestfixture;
using testdisk::thrown;

const std::string kTools = "C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER";
// 13 characters before the tools, 58 for the four folders with their separators and 2 for CR LF
// make the 73 bytes expected for a new AUTOEXEC.BAT.
const std::string kAddedPath = "@PATH %PATH%;" + kTools + "\r\n";

class GuestStartupSettings : public ::testing::Test {
protected:
    std::optional<DiskImage> run(const DiskImage& image)
    {
        return applyGuestStartupSettings(image, staging / ("startup-" + std::to_string(++runs) + ".img"));
    }

    // Runs the pass, expects a change and that a second run finds nothing to do.
    DiskImage changedOnce(const DiskImage& image)
    {
        std::optional<DiskImage> result = run(image);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here and the check below keeps an empty optional from being dereferenced.
        EXPECT_TRUE(result);
        if (!result)
            return image;
        EXPECT_FALSE(run(*result)) << "a second start changes nothing";
        return *result;
    }

    // Give it LF text only: a CR already present is kept, so CR LF would become CR CR LF.
    std::string crlf(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }

    testsupport::TempDir staging;
    FixtureDisk disk;
    int runs = 0;
};

TEST_F(GuestStartupSettings, DiskWithoutAutoexecGetsOnlyThePathLine)
{
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(tree(result), std::vector<std::string>{"C:\\AUTOEXEC.BAT 73"});
    EXPECT_EQ(guestText(result, "C:\\AUTOEXEC.BAT"), kAddedPath);
}

TEST_F(GuestStartupSettings, OldBannerBecomesCurrentWithEchoOffFirst)
{
    // The old banner lacks "@echo off", so the banner step puts one at the top. The PATH line
    // still ends up above it, which holds only if the PATH step runs after the banner step.
    disk.file("C:\\AUTOEXEC.BAT", "echo Oxbrin DOS environment\r\nver\r\necho.\r\ndir\r\n");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(guestText(result, "C:\\AUTOEXEC.BAT"), kAddedPath + crlf("@echo off\n" + std::string(kCurrentBanner)));
}

TEST_F(GuestStartupSettings, ClosingBlockGetsTheBannerAfterIt)
{
    // The path line here already names the four folders, so appending the banner is the one change
    // left for the pass.
    const std::string closing = "@echo off\nprompt $p$g\npath C:\\;" + kTools + "\nC:\ncd \\\ncls\n";
    disk.file("C:\\AUTOEXEC.BAT", crlf(closing));
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(guestText(result, "C:\\AUTOEXEC.BAT"), crlf(closing + std::string(kCurrentBanner)));
}

TEST_F(GuestStartupSettings, UnknownAutoexecKeepsItsLineEndsAndGetsPathCompleted)
{
    // No known banner or closing block is found, so the text is not rewritten with CR LF; the PATH
    // line grows in place and the ^Z stays last.
    disk.file("C:\\AUTOEXEC.BAT", "@ECHO OFF\nPATH C:\\DOS\nCLS\n\x1A");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(guestText(result, "C:\\AUTOEXEC.BAT"), "@ECHO OFF\nPATH C:\\DOS;" + kTools + "\nCLS\n\x1A");
}

TEST_F(GuestStartupSettings, CompleteDiskIsLeftAlone)
{
    // Each file comes close to a change: the banner is an edited one, the README lacks the MS-DOS
    // line, WIN has a PS2 type but another driver, and WIN31 has the right driver but already
    // Serial1. The bare LFs in its MOUSE.INI are no reason to rewrite it either.
    disk.file("C:\\AUTOEXEC.BAT", "echo Oxbrin Personal Computer 5150\r\necho My DOS\r\necho.\r\nPATH " + kTools);
    disk.file("C:\\README.TXT", "Oxbrin Personal Computer 5150\r\nmy notes\r\n");
    disk.file("C:\\WIN\\SYSTEM.INI", "[boot]\r\nmouse.drv=lmouse.drv\r\n");
    disk.file("C:\\WIN\\MOUSE.INI", "[mouse]\r\nMouseType=PS2\r\n");
    disk.file("C:\\WIN31\\SYSTEM.INI", "[boot]\r\nmouse.drv=mouse.drv\r\n");
    disk.file("C:\\WIN31\\MOUSE.INI", "[mouse]\nMouseType=Serial1\n");
    EXPECT_FALSE(run(disk.image()));
}

TEST_F(GuestStartupSettings, OldReadmeIsReplacedOnce)
{
    disk.file("C:\\AUTOEXEC.BAT", kAddedPath);
    disk.file("C:\\README.TXT",
              "Oxbrin Personal Computer 5150\r\nMS-DOS 4.00 is built from MIT-licensed source; see LICENSE.TXT.\r\n");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(guestText(result, "C:\\README.TXT"), std::string(kCurrentReadme));
    EXPECT_EQ(guestText(result, "C:\\AUTOEXEC.BAT"), kAddedPath);
}

TEST_F(GuestStartupSettings, EveryWindowsWithPs2MouseGetsTheSerialMouse)
{
    disk.file("C:\\AUTOEXEC.BAT", kAddedPath);
    for (const std::string folder : {"C:\\WINDOWS", "C:\\WIN31"}) {
        disk.file(folder + "\\SYSTEM.INI", "[Boot]\r\nshell=progman.exe\r\nMOUSE.DRV = MOUSE.DRV\r\n");
        // Mixed line ends and a last line without one: the rewrite gives CR LF throughout and ends
        // the last line. The indented key is replaced as a whole line, while the same key under
        // [other] stays.
        disk.file(folder + "\\MOUSE.INI", "; keep\r\n[Mouse]\r\n  MouseType = PS2\r\nRate=2\n[other]\nMouseType=PS2");
    }
    disk.file("C:\\WINXX\\MOUSE.INI", "[mouse]\r\nMouseType=PS2\r\n");  // no SYSTEM.INI
    DiskImage result = changedOnce(disk.image());
    for (const char* path : {"C:\\WINDOWS\\MOUSE.INI", "C:\\WIN31\\MOUSE.INI"})
        EXPECT_EQ(guestText(result, path),
                  "; keep\r\n[Mouse]\r\nMouseType=Serial1\r\nRate=2\r\n[other]\r\nMouseType=PS2\r\n");
    EXPECT_EQ(guestText(result, "C:\\WINXX\\MOUSE.INI"), "[mouse]\r\nMouseType=PS2\r\n");
}

TEST_F(GuestStartupSettings, StagingFolderThatCannotBeMadeFailsTheRun)
{
    // A regular file in the place of the parent folder makes create_directories fail. The empty
    // disk still needs its PATH line, so the pass has a change to stage.
    testsupport::writeFile(staging / "file", {1});
    std::string message = thrown([&] { applyGuestStartupSettings(disk.image(), staging / "file" / "s.img"); });
    EXPECT_NE(message.find("create_directories"), std::string::npos) << message;
}

}  // namespace
