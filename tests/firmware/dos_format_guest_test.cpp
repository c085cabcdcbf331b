// FORMAT from the Svarog86 floppy in A: lays a file system on a blank image in B: that
// fits the image: with /F naming the image's size, and without /F from the drive type
// that the firmware reports for the image. DOS then writes and lists a file on it, and
// fsck.fat and mtools accept it.
#include "tests/firmware/dos_guest_fixture.h"

#include "tests/support/test_paths.h"

#ifndef _WIN32
#include "tests/support/shell_command.h"
#endif

#include <cstddef>
#include <string>

namespace fwtest {
namespace {

constexpr double kFormatSeconds = 300;

class DosFormatTest : public DosGuestTest {};

unsigned le16(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

struct FormatCase {
    const char* switches;
    std::size_t imageBytes;
    unsigned sectorsPerTrack;
    bool mountedAfterBoot;
};

TEST_F(DosFormatTest, LaysAFileSystemThatFitsTheBlankImageInB)
{
    OXB_REQUIRE_TESTDATA();
    const FormatCase cases[] = {
        {"/Q /F:720", 737280, 9, false},
        {"/Q /F:1440", 1474560, 18, false},
        {"/Q", 737280, 9, false},  // the drive that holds a 720 KB diskette formats 720 KB by default
        // DOS took its defaults for B: from the empty drive at boot.
        {"/Q /F:1440", 1474560, 18, true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.switches << (c.mountedAfterBoot ? ", mounted after boot" : ""));
        const auto system = guestCopy("svarog86-720k.img");
        ASSERT_TRUE(create());
        ASSERT_TRUE(mount(system, MACHINE_DRIVE_A, true));
        std::filesystem::path blank;
        if (!c.mountedAfterBoot)
            blank = mountImage(Image(c.imageBytes, 0), "b.img", MACHINE_DRIVE_B, true);
        ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
        if (c.mountedAfterBoot)
            blank = mountImage(Image(c.imageBytes, 0), "b.img", MACHINE_DRIVE_B, true);
        // This kernel fills in a floppy drive's parameter block only when DOS first uses
        // the drive; before that its INT 26h takes the drive for FAT32 and refuses it, so
        // FORMAT stops at its first write ("unknown unit") on any PC. A user lists B: first.
        ASSERT_TRUE(command("dir b:", kPromptOnNewLine)) << screen();
        ASSERT_TRUE(clearScreen()) << screen();

        ASSERT_TRUE(command(std::string("FORMAT B: ") + c.switches, "Press ENTER")) << screen();
        typeText("\r");
        ASSERT_TRUE(runUntilText("volume label", kCommandSeconds)) << screen();
        typeText("\r");
        ASSERT_TRUE(runUntilText("Format another", kFormatSeconds)) << screen();
        EXPECT_NE(screen().find("Format complete"), std::string::npos) << screen();
        typeText("n");
        ASSERT_TRUE(runUntilText(kPromptOnNewLine, kCommandSeconds)) << screen();
        ASSERT_TRUE(clearScreen()) << screen();
        EXPECT_TRUE(command("echo hello>B:X.TXT", kPromptOnNewLine)) << screen();
        EXPECT_TRUE(command("dir b:", "bytes free")) << screen();
        EXPECT_NE(screen().find("X        TXT"), std::string::npos) << screen();
        ASSERT_TRUE(machine_flush_drive(MACHINE_DRIVE_B));
        machine_stop();

        const auto image = testsupport::readFile(blank);
        ASSERT_EQ(image.size(), c.imageBytes) << "the image never grows";
        EXPECT_EQ(le16(image, 0x0B), kSectorBytes);
        EXPECT_EQ(le16(image, 0x13) * kSectorBytes, c.imageBytes) << "the file system is as large as the image";
        EXPECT_EQ(le16(image, 0x18), c.sectorsPerTrack);
#ifndef _WIN32
        const auto fsck = testsupport::runShell("fsck.fat -n " + testsupport::shellQuote(blank.string()) + " 2>&1");
        EXPECT_EQ(fsck.status, 0) << fsck.output;
        EXPECT_EQ(mtype(blank, "X.TXT"), "hello\r\n");
#endif
    }
}

}  // namespace
}  // namespace fwtest
