// INT 13h of the disk ROM through the disk controller, checked step by step with the
// int13_services test program (its header lists the steps).
#include "tests/firmware/firmware_fixture.h"

#include "tests/support/test_paths.h"

namespace fwtest {
namespace {

class Int13Test : public FirmwareTest {};

TEST_F(Int13Test, ServicesAnswerLikeTheTable)
{
    ASSERT_TRUE(create());
    mountProgram("int13_services");
    mountImage(Image(kFloppy360Bytes, 0), "b.img", MACHINE_DRIVE_B, false);
    Image hardDisk = blankHardDisk(4);
    hardDisk[0] = 'H';
    hardDisk[1] = 'D';
    mountImage(hardDisk, "c.img", MACHINE_DRIVE_C, true);
    ASSERT_TRUE(runUntilRecords(0, 10)) << screen();

    const auto got = records();
    ASSERT_EQ(got.size(), 28u);
    const uint16_t hdCount = 1;
    // Every function is the controller's: floppy parameters follow the mounted image,
    // an empty floppy drive is not ready, and what the controller does not offer is
    // refused with the function number in AH.
    const Expected table[] = {
        Expected(0, "reset A:").carry(false),
        Expected(1, "AH=08 A:").ax(0x0000).bx(0x0004).cx(0x4F12).dx(0x0102).di(0xEFC7).es(0xF000).carry(false),
        Expected(2, "AH=08 B: answers its 360 KB image").ax(0x0000).bx(0x0001).cx(0x2709).dx(0x0102).carry(false),
        Expected(3, "AH=08 drive 2").carry(true),
        Expected(4, "AH=08 80h").ax(0x0000).cx(0x033F).dx(static_cast<uint16_t>(0x0F00 | hdCount)).carry(false),
        Expected(5, "AH=08 81h").carry(true),
        Expected(6, "AH=15 A:").carry(true),
        Expected(7, "AH=15 drive 2").carry(true),
        Expected(8, "AH=15 80h").carry(true),
        Expected(9, "AH=15 81h").carry(true),
        Expected(10, "read A: 0/0/2").ax(0x0001).carry(false),
        Expected(12, "read sector 0").carry(true),
        Expected(13, "AH=01 after it").carry(true),
        Expected(15, "write to read-only B:").carry(true),
        Expected(16, "read drive 2").ax(0x8000).carry(true),
        Expected(17, "read C: 0/0/1").ax(0x0001).carry(false),
        Expected(18, "C: sector 1 data").si(0x4448),
        Expected(19, "AH=41h: no extensions").carry(true),
        Expected(20, "seek C:").carry(true),
        Expected(21, "test ready 81h").carry(true),
        Expected(22, "AH=16h").carry(true),
        Expected(23, "AH=17h").carry(true),
        Expected(24, "AH=18h").carry(true),
        Expected(25, "read past the end of B:").carry(true),
        Expected(27, "write A: 1/1/1").ax(0x0001).carry(false),
    };
    for (const auto& e : table)
        e.check(got);
    // Status codes live in AH.
    auto ah = [&](size_t i) { return got[i].ax >> 8; };
    EXPECT_EQ(ah(0), 0x00);
    EXPECT_EQ(ah(3), 0xAA);
    EXPECT_EQ(ah(5), 0xAA);
    for (size_t i : {6, 7, 8, 9})
        EXPECT_EQ(ah(i), 0x15) << i;
    EXPECT_EQ(ah(12), 0x04);  // sector not found
    EXPECT_EQ(ah(13), 0x04);
    EXPECT_EQ(got[14].ax & 0xFF, 0x04);  // diskette status byte
    EXPECT_EQ(ah(15), 0x03);             // write protected
    EXPECT_EQ(ah(20), 0x0C);
    EXPECT_EQ(ah(22), 0x16);
    EXPECT_EQ(ah(23), 0x17);
    EXPECT_EQ(ah(24), 0x01);
    EXPECT_EQ(ah(25), 0x04);
    EXPECT_EQ(got[25].ax & 0xFF, 1);  // the one sector before the end
    EXPECT_EQ(got[26].ax & 0xFF, hdCount);
    const auto program = testsupport::readFile(testsupport::testAsm("int13_services"));
    ASSERT_GE(program.size(), 2 * kSectorBytes);
    EXPECT_EQ(got[11].si, program[512] | program[513] << 8);  // A: sector 2: the program's second sector

    ASSERT_TRUE(machine_flush_drive(MACHINE_DRIVE_A));
    const auto a = testsupport::readFile(dir_ / "int13_services.img");
    const size_t at = ((1 * 2 + 1) * 18 + 0) * kSectorBytes;
    EXPECT_EQ(std::string(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              "FWFW");
    EXPECT_EQ(testsupport::readFile(dir_ / "b.img"), Image(kFloppy360Bytes, 0));
}

}  // namespace
}  // namespace fwtest
