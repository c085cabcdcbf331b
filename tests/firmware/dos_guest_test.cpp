// Real DOS on our firmware: the shared FreeDOS floppies (copied to the test's folder
// first) boot to their prompt, list, write and read files, meet write protection and
// an empty drive, put a system on a blank FAT16 hard disk and boot from it, drive the
// serial mouse, and survive Ctrl+Alt+Del.
#include "tests/firmware/dos_guest_fixture.h"

#include "tests/support/test_paths.h"

namespace fwtest {
namespace {

// The machine is created afresh for each image and stopped at the end of each pass, and
// SCOPED_TRACE puts the image's name into any failure. A failed ASSERT leaves the whole test, so
// the images after it are not tried.
TEST_F(DosGuestTest, EachFloppyBootsListsAndKeepsAFileWritten)
{
    OXB_REQUIRE_TESTDATA();
    for (const char* name : {"freedos-boot-360k.img", "freedos-boot-1440k.img", "svarog86-720k.img"}) {
        SCOPED_TRACE(name);
        const auto image = guestCopy(name);
        ASSERT_TRUE(create());
        ASSERT_TRUE(mount(image, MACHINE_DRIVE_A, true));
        ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();

        ASSERT_TRUE(clearScreen()) << screen();
        // A directory listing ends with its free-space line, so waiting for "bytes free" means the
        // names above it are already on the screen when COMMAND is looked for.
        EXPECT_TRUE(command("dir /w", "bytes free")) << screen();
        EXPECT_NE(screen().find("COMMAND"), std::string::npos) << screen();

        ASSERT_TRUE(clearScreen()) << screen();
        EXPECT_TRUE(command("echo hello>X.TXT", kPromptOnNewLine)) << screen();
        // The newline in the wanted text ties hello to the start of a row. The hello in the echoed
        // line "echo hello>X.TXT" follows a space and is followed by ">", so it cannot match.
        EXPECT_TRUE(command("type X.TXT", "\nhello ")) << screen();

        // The host reads the image file next, so the guest's writes must be flushed to it first.
        // The file holds "hello" plus the CR LF that echo adds, with no space because none was
        // typed before ">".
        ASSERT_TRUE(machine_flush_drive(MACHINE_DRIVE_A));
        machine_stop();
#ifndef _WIN32
        EXPECT_EQ(mtype(image, "X.TXT"), "hello\r\n");
#endif
    }
}

TEST_F(DosGuestTest, WriteToAReadOnlyFloppyIsAWriteProtectErrorAndChangesNothing)
{
    OXB_REQUIRE_TESTDATA();
    for (const char* name : {"freedos-boot-360k.img", "freedos-boot-1440k.img"}) {
        SCOPED_TRACE(name);
        const auto image = guestCopy(name);
        // Taken before the machine opens the file, and compared byte for byte only after
        // machine_stop().
        const auto before = testsupport::readFile(image);
        ASSERT_TRUE(create());
        ASSERT_TRUE(mount(image, MACHINE_DRIVE_A, false));
        ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
        ASSERT_TRUE(clearScreen()) << screen();

        // "(F)ail?" ends the DOS error prompt, so the error text and the other choices are already
        // on the screen to be checked below. They are compared in lower case, so capitals in the
        // message do not matter.
        ASSERT_TRUE(command("echo hello>X.TXT", "(F)ail?")) << screen();
        const std::string prompt = lowerScreen();
        EXPECT_NE(prompt.find("write-protect"), std::string::npos) << screen();
        EXPECT_NE(prompt.find("(a)bort"), std::string::npos) << screen();
        EXPECT_NE(prompt.find("(r)etry"), std::string::npos) << screen();
        // The prompt takes a single key, so no Enter follows.
        typeText("a");
        EXPECT_TRUE(runUntilText(kPromptOnNewLine, kCommandSeconds)) << "abort returns to the prompt\n" << screen();
        machine_stop();
        EXPECT_EQ(testsupport::readFile(image), before) << "the read-only image is unchanged";
    }
}

TEST_F(DosGuestTest, EmptyDriveIsNotReadyAndAbortReturnsToThePrompt)
{
    OXB_REQUIRE_TESTDATA();
    for (const char* name : {"freedos-boot-360k.img", "freedos-boot-1440k.img"}) {
        SCOPED_TRACE(name);
        const auto image = guestCopy(name);
        ASSERT_TRUE(create());
        ASSERT_TRUE(mount(image, MACHINE_DRIVE_A, true));
        ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
        ASSERT_TRUE(clearScreen()) << screen();

        // Only A: has an image here, which leaves B: as the empty drive. The check for "unknown
        // command" makes sure that the shell understood the line and the failure came from the
        // drive.
        ASSERT_TRUE(command("dir b:", "(F)ail?")) << screen();
        EXPECT_NE(lowerScreen().find("not ready"), std::string::npos) << screen();
        EXPECT_EQ(lowerScreen().find("unknown command"), std::string::npos) << screen();
        typeText("a");
        EXPECT_TRUE(runUntilText(kPromptOnNewLine, kCommandSeconds)) << "abort returns to the prompt\n" << screen();
        EXPECT_TRUE(command("echo back", "\nback ")) << screen();
        machine_stop();
    }
}

TEST_F(DosGuestTest, SysMakesABlankFat16HardDiskBootable)
{
    OXB_REQUIRE_TESTDATA();
    const auto floppy = guestCopy("svarog86-720k.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, true));
    // The hard disk is mounted before the first boot, so it is already there when DOS starts and
    // SYS can reach it as C:.
    mountImage(fat16HardDisk(40, testsupport::readFile(testsupport::testAsm("mbr_boot"))), "c.img", MACHINE_DRIVE_C,
               true);
    ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
    ASSERT_TRUE(command("SYS C:", "System transferred", 120)) << screen();

    // The floppy stays in A:, so the boot drive has to be changed before the reset for the next
    // start to come from the hard disk.
    machine_set_boot_drive(MACHINE_DRIVE_C);
    ASSERT_TRUE(machine_reset());
    // No AUTOEXEC.BAT on C:: the shell asks for the date and time first.
    ASSERT_TRUE(runUntilText("Enter new date", kBootSeconds)) << screen();
    typeText("\r");
    ASSERT_TRUE(runUntilText("Enter new time", kCommandSeconds)) << screen();
    typeText("\r");
    EXPECT_TRUE(runUntilText("C:\\>", kCommandSeconds)) << screen();
    EXPECT_GT(machine_hard_disk_operations(), 0u);
}

TEST_F(DosGuestTest, MouseDriverFindsTheSerialMouseAndSeesMotionAndButtons)
{
    OXB_REQUIRE_TESTDATA();
    const auto floppy = guestCopy("svarog86-720k.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, true));
    mountImage(fat12FloppyWithFile("MOUSETST.COM", testsupport::readFile(testsupport::testAsm("int33_mouse"))), "b.img",
               MACHINE_DRIVE_B, true);
    ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
    // Checked before ctmouse runs as well, so the later true can only come from the driver loaded
    // here.
    EXPECT_FALSE(machine_mouse_driver_present());
    ASSERT_TRUE(command("ctmouse", "Installed at COM1")) << screen();
    EXPECT_TRUE(machine_mouse_driver_present());

    ASSERT_TRUE(command("b:mousetst", "DRIVER FFFF")) << screen();
    runSeconds(0.5);
    // The first two arguments carry the motion and the third the buttons held, 1 for left and 2
    // for right. The guest only moves on inside runSeconds(), so without the pauses a press and
    // its release would fall at the same guest moment.
    machine_mouse_event(40, 25, 0);
    runSeconds(0.3);
    machine_mouse_event(0, 0, 1);
    runSeconds(0.3);
    machine_mouse_event(0, 0, 0);
    runSeconds(0.3);
    machine_mouse_event(0, 0, 2);
    runSeconds(0.3);
    machine_mouse_release();
    EXPECT_TRUE(runUntilText("MOUSE MOVED LEFT RIGHT", 10)) << screen();
}

TEST_F(DosGuestTest, CtrlAltDelRebootsToThePromptWithAWorkingKeyboard)
{
    OXB_REQUIRE_TESTDATA();
    const auto image = guestCopy("freedos-boot-360k.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(image, MACHINE_DRIVE_A, true));
    ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
    ASSERT_TRUE(clearScreen()) << screen();

    // Ctrl, Alt and Del go down, then come up in reverse order; a release is the press code with
    // bit 7 set, as 0x53 becomes 0xD3. At two codes a frame, Ctrl and Alt arrive first, Del with
    // its release next, and the other releases last.
    pressKeys({0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D});
    // The shell's banner is awaited before the prompt, because a prompt left from before the
    // reboot would satisfy the second wait at once.
    ASSERT_TRUE(runUntilText("FreeCom", kBootSeconds)) << "the shell started again\n" << screen();
    ASSERT_TRUE(runUntilText(kPrompt, kBootSeconds)) << screen();
    EXPECT_TRUE(command("echo again", "\nagain ")) << screen();
}

}  // namespace
}  // namespace fwtest
