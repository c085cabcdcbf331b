// Time of day and the small services, with the int1a_services test program (its
// header lists the steps).
#include "tests/firmware/firmware_fixture.h"

namespace fwtest {
namespace {

// Runs the test program in the emulated machine until it has reported, then compares the registers
// it recorded after each step with what the BIOS should return. Exact results sit in a table,
// while results that depend on timing or on single bits are checked by hand around it.
class Int1ATest : public FirmwareTest {};

TEST_F(Int1ATest, ServicesAnswerLikeTheTable)
{
    ASSERT_TRUE(create());
    mountProgram("int1a_services");
    ASSERT_TRUE(runUntilRecords(0, 10)) << screen();
    const auto got = records();
    ASSERT_EQ(got.size(), 20u);

    // CX holds the high word of the tick count and DX the low word, so CX=0001h, DX=0002h gives
    // 0x00010002. The upper bound of 4 leaves room for one more tick between the two reads.
    const uint32_t first = static_cast<uint32_t>(got[0].cx) << 16 | got[0].dx;
    const uint32_t later = static_cast<uint32_t>(got[1].cx) << 16 | got[1].dx;
    EXPECT_GE(later - first, 3u) << "three ticks passed";
    EXPECT_LE(later - first, 4u);

    // The first argument is the index into the records. Records 0, 1 and 15 have no row because
    // only a difference or one bit of them is fixed.
    const Expected table[] = {
        Expected(2, "AH=01h sets the count").carry(false),
        Expected(3, "first read after midnight").ax(0x0001).cx(0x0000),
        Expected(4, "midnight flag cleared by the read").ax(0x0000),
        Expected(5, "AH=02h: no clock").ax(0x0200).cx(0x1111).dx(0x2222).carry(true),
        Expected(6, "AH=03h: no clock").carry(true),
        Expected(7, "AH=04h: no clock").ax(0x0400).carry(true),
        Expected(8, "AH=05h: no clock").carry(true),
        Expected(9, "AH=06h: no clock").carry(true),
        Expected(10, "AH=07h: no clock").carry(true),
        Expected(11, "INT 11h").ax(0x0261),
        Expected(12, "INT 12h").ax(640),
        Expected(13, "INT 15h AH=C0h").carry(true),
        Expected(14, "INT 15h AH=88h").carry(true),
        Expected(16, "INT 14h status (first modem status read shows CTS and DSR changed)").ax(0x6033),
        Expected(17, "INT 14h initialise 9600 8N1").ax(0x6030),
        Expected(18, "INT 14h COM2: not fitted").ax(0x0355).dx(0x0001),
        Expected(19, "vectors and BIOS data").ax(0x0000).bx(0x0000).cx(640).dx(0x0261).si(0x03F8).di(0xEFC7).es(0xF000),
    };
    for (const auto& e : table)
        e.check(got);
    EXPECT_LT(got[3].dx, 0x10) << "the count restarted at midnight";
    // Only AH is compared here; the table already checks the carry of this record.
    EXPECT_EQ(got[13].ax >> 8, 0x86);
    EXPECT_TRUE(got[13].interrupts()) << "INT 15h returns with interrupts on";
    EXPECT_EQ(got[15].ax >> 8 & 0x01, 0x01) << "INT 17h: time-out, no printer";
}

}  // namespace
}  // namespace fwtest
