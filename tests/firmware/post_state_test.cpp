// The machine after POST: BIOS data, vectors, the beep, the boot order and warm boot.
#include "tests/firmware/firmware_fixture.h"

#include "pc/bus.h"
#include "tests/support/test_paths.h"

namespace fwtest {
namespace {

// Boots the emulated machine without a usable disk and inspects what its BIOS left in memory, on
// the screen and in the sound output. Further tests disturb that state and check what a warm boot,
// a key press or a newly mounted disk does to it. The tests read guest memory directly, so enough
// emulated time must pass before each check.
class PostTest : public FirmwareTest {
protected:
    static uint32_t vector(int number)
    {
        // A vector is stored offset first, segment second, and is returned as segment:offset in
        // one number. Vector 1Eh lies at 0x78: offset EFC7h there and segment F000h at 0x7A give
        // 0xF000EFC7.
        return static_cast<uint32_t>(peekWord(number * 4 + 2)) << 16 | peekWord(number * 4);
    }
    static bool anySound(const std::vector<int16_t>& samples)
    {
        for (int16_t s : samples)
            if (s != 0)
                return true;
        return false;
    }
};

TEST_F(PostTest, BringsUpTheMachineAndReportsNoBootableDisk)
{
    ASSERT_TRUE(create());
    const auto samples = runSeconds(2);
    EXPECT_TRUE(anySound(samples)) << "POST beep within 2 emulated seconds";
    EXPECT_NE(screen().find("No bootable disk"), std::string::npos) << screen();

    EXPECT_EQ(peekWord(0x400), 0x3F8) << "COM1";
    EXPECT_EQ(peekWord(0x408), 0x0000) << "no printer";
    EXPECT_EQ(peekWord(0x410), 0x0261) << "equipment: two floppies, 80x25 colour, one serial port";
    EXPECT_EQ(peekWord(0x413), 640);
    // Head and tail of the keyboard buffer are equal, which means empty. These are offsets from
    // segment 40h, so the buffer runs from 0x41E up to 0x43E, 16 words.
    EXPECT_EQ(peekWord(0x41A), 0x1E);
    EXPECT_EQ(peekWord(0x41C), 0x1E);
    EXPECT_EQ(peekWord(0x480), 0x1E);
    EXPECT_EQ(peekWord(0x482), 0x3E);
    EXPECT_EQ(peek(0x449), 3) << "video mode 3";
    EXPECT_EQ(peekWord(0x44A), 80);
    EXPECT_EQ(peekWord(0x463), 0x3D4);
    EXPECT_EQ(peekWord(0x472), 0x0000) << "no warm boot pending";
    EXPECT_EQ(peek(0x475), 0) << "no hard disks";
    // Two seconds at 18.2 ticks a second make about 36.4 ticks; the lower bound allows for the
    // part of POST that runs before ticks are counted.
    const uint32_t ticks = static_cast<uint32_t>(peekWord(0x46E)) << 16 | peekWord(0x46C);
    EXPECT_GE(ticks, 30u) << "18.2 ticks a second";
    EXPECT_LE(ticks, 37u);

    EXPECT_EQ(vector(0x33), 0u) << "no mouse driver";
    EXPECT_FALSE(machine_mouse_driver_present());
    // Only the segment is compared, so the handlers may move within the system ROM without
    // breaking the test.
    for (int n : {0x08, 0x09, 0x10, 0x11, 0x12, 0x16, 0x1A})
        EXPECT_EQ(vector(n) >> 16, 0xF000u) << "vector " << std::hex << n;
    EXPECT_EQ(vector(0x13) >> 16, 0xFD80u) << "disk services from the disk ROM";
    EXPECT_EQ(vector(0x19) >> 16, 0xFD80u) << "bootstrap from the disk ROM";
    EXPECT_EQ(vector(0x1E), 0xF000EFC7u) << "diskette parameters";
    EXPECT_EQ(vector(0x1F), 0u);

    EXPECT_EQ(peek(0xFFFFE), 0xFE) << "model byte";
    // The font has 8 bytes per character, so 'A' (41h) starts 0x208 bytes in and this is its
    // second row, at 0xFFC77.
    EXPECT_EQ(peek(0xFFA6E + 0x41 * 8 + 1), 0x3C) << "font row of 'A'";
}

TEST_F(PostTest, WarmBootRedoesPostButKeepsLowMemory)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(runUntilText("No bootable disk", 5));
    // This marker tells the two kinds of boot apart: it must survive the warm boot and be gone
    // after the reset below.
    bus_mem_write(0x5F0, 0xA5);
    bus_mem_write(0x33 * 4 + 2, 0x12);  // a stale mouse driver vector
    // Wipes the 80x25 text page, 2 bytes a cell, so that the message found later can only come
    // from the second boot.
    for (uint32_t address = 0xB8000; address < 0xB8000 + 4000; ++address)
        bus_mem_write(address, 0);

    bus_io_write(0x3F9, 0x01);  // a driver left the serial port interrupting
    bus_io_write(0x3FC, 0x0B);

    // Press codes come first; the release codes are the same values with bit 7 set, as 53h and D3h
    // for Del.
    pressKeys({0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D});  // Ctrl+Alt+Del
    const auto samples = runSeconds(2);
    EXPECT_EQ(bus_io_read(0x3F9), 0x00) << "serial interrupts off";
    EXPECT_EQ(bus_io_read(0x3FC), 0x00) << "modem control lines down";
    EXPECT_TRUE(anySound(samples)) << "POST ran again";
    EXPECT_NE(screen().find("No bootable disk"), std::string::npos) << screen();
    EXPECT_EQ(peek(0x5F0), 0xA5) << "a warm boot does not clear low memory";
    EXPECT_EQ(vector(0x33), 0u) << "vectors are rebuilt";
    EXPECT_EQ(peekWord(0x472), 0x0000);
    EXPECT_EQ(peek(0x417), 0x00) << "Ctrl and Alt are no longer held";

    pressKeys({0x1E, 0x9E});  // the keyboard still works: the prompt retries the boot
    runSeconds(0.5);
    EXPECT_EQ(peekWord(0x41A), peekWord(0x41C)) << "the key was read";

    ASSERT_TRUE(machine_reset());
    runSeconds(2);
    EXPECT_EQ(peek(0x5F0), 0x00) << "a reset is a cold start";
}

TEST_F(PostTest, NoBootableDiskRetriesAfterAKey)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(runUntilText("No bootable disk", 5));
    // The disk is mounted only after the first boot has failed, so the program can run only if the
    // key press makes the BIOS try again.
    mountProgram("int1a_services");
    typeText("\r");
    EXPECT_TRUE(runUntilRecords(0, 10)) << screen();
}

TEST_F(PostTest, BootFallsBackToTheOtherDrive)
{
    {
        SCOPED_TRACE("boot drive C: is empty: A: boots");
        ASSERT_TRUE(create());
        machine_set_boot_drive(MACHINE_DRIVE_C);
        mountProgram("int1a_services");
        EXPECT_TRUE(runUntilRecords(0, 10)) << screen();
        machine_stop();
    }
    {
        SCOPED_TRACE("A: has no boot signature: C: boots");
        ASSERT_TRUE(create());
        // An image of zeros lacks the 55h AAh signature at the end of its first sector, so the
        // BIOS must pass over it.
        mountImage(Image(kFloppy1440Bytes, 0), "blank.img", MACHINE_DRIVE_A, true);
        const auto program = testsupport::readFile(testsupport::testAsm("int1a_services"));
        Image hardDisk = blankHardDisk(2);
        // Overwriting the start of the hard disk puts the program's first sector, with its
        // signature, where the boot sector is read.
        std::copy(program.begin(), program.end(), hardDisk.begin());
        mountImage(hardDisk, "c.img", MACHINE_DRIVE_C, true);
        EXPECT_TRUE(runUntilRecords(0, 10)) << screen();
        // Shows that the hard disk was really accessed.
        EXPECT_GT(machine_hard_disk_operations(), 0u);
    }
}

}  // namespace
}  // namespace fwtest
