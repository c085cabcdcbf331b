// INT 10h on the colour adapter, with the int10_video test program (its header lists
// the steps). Cell words are character | attribute << 8.
#include "tests/firmware/firmware_fixture.h"

#include "pc/cga_font.h"

namespace fwtest {
namespace {

class Int10Test : public FirmwareTest {};

TEST_F(Int10Test, ServicesAnswerLikeTheTable)
{
    ASSERT_TRUE(create());
    mountProgram("int10_video");
    ASSERT_TRUE(runUntilRecords(0, 10)) << screen();
    const auto got = records();
    // Must be fatal: the direct uses of got[] below go up to index 28 without a check of their
    // own.
    ASSERT_EQ(got.size(), 29u);

    // Only registers named in a row are compared. Mode rows hold columns and mode, so 0x5003 is 80
    // columns in mode 3; cursor rows hold row and column, so 0x0A05 is row 10, column 5, which is
    // cell 805. Rows 21 and 22 name no register and only require the record to exist.
    const Expected table[] = {
        Expected(0, "mode 3 after POST").ax(0x5003).bx(0x0000),
        Expected(1, "cursor set and read").cx(0x0607).dx(0x0A05),
        Expected(2, "CRT controller: cursor cell, shape, start").ax(10 * 80 + 5).bx(0x0607).cx(0x0000),
        Expected(3, "AH=09h x3 then AH=08h").ax(0x1E58).dx(0x0A05).si(0x1E58).di(0x0720),
        Expected(4, "AH=0Ah keeps the attribute").ax(0x1E59),
        Expected(5, "teletype moves the cursor and keeps the attribute").dx(0x0A06).si(0x1E5A),
        Expected(6, "teletype CR LF").dx(0x0B00),
        Expected(7, "teletype backspace").dx(0x0B01),
        Expected(8, "page 1 shown").ax(0x5003).bx(0x011E),
        Expected(9, "page 1: start and cursor in cells").ax(0x0800).cx(0x0800),
        Expected(10, "scroll up by 2").si(0x0750).di(0x7020),
        Expected(11, "scroll down by 1").si(0x0750).di(0x1F20),
        Expected(12, "AH=12h unsupported").ax(0x1200).bx(0x0010).cx(0x1234).dx(0x5678).si(0x9ABC).di(0xDEF0),
        Expected(13, "AH=1Ah unsupported").ax(0x1A00).bx(0x0010).cx(0x1234).dx(0x5678).si(0x9ABC).di(0xDEF0),
        Expected(14, "AH=11h unsupported").ax(0x1130).bx(0x0010).cx(0x1234).dx(0x5678).si(0x9ABC).di(0xDEF0),
        Expected(15, "AH=FEh unsupported").ax(0xFE00).bx(0x0010).cx(0x1234).dx(0x5678).si(0x9ABC).di(0xDEF0),
        Expected(16, "teletype LF on the last row scrolls").dx(0x1801).si(0x0751).di(0x0720),
        Expected(17, "cursor hidden through R10").ax(0x2000),
        Expected(18, "mode 4").ax(0x2804).bx(0x002A),
        Expected(19, "pixel written and read").si(0x000C),
        Expected(21, "character read back in 320x200"),
        Expected(22, "teletype character read back in 320x200"),
        Expected(24, "mode 6").ax(0x5006),
        Expected(25, "pixel in 640x200").si(0x0001),
        Expected(28, "mode 1 cursor cell").si(1 * 40 + 39),
    };
    for (const auto& e : table)
        e.check(got);
    // From here on come values of which only one byte matters, masked so that the other half of
    // the register cannot fail the test, and records that have no row in the table.
    EXPECT_EQ(got[18].cx & 0xFF, 0x30) << "colour select in mode 4";
    EXPECT_EQ(got[19].ax & 0xFF, 3) << "pixel colour";
    // The pixel held 3 in the record before, and 3 XOR 1 is 2.
    EXPECT_EQ(got[20].ax & 0xFF, 2) << "pixel after XOR 1";
    EXPECT_EQ(got[21].ax & 0xFF, 'A');
    EXPECT_EQ(got[22].ax & 0xFF, 'B');
    // The low byte 0x21 is background 1 with the palette bit 0x20 still set; the high byte 0x01 is
    // the same value after palette 0 cleared that bit.
    EXPECT_EQ(got[23].ax, 0x0121) << "palette register after background 1, then palette 0";
    EXPECT_EQ(got[25].ax & 0xFF, 1);
    EXPECT_EQ(got[26].ax & 0xFF, 'Z') << "character read back in 640x200";
    // The font stores the rows of a character together, so the character code times the rows per
    // glyph is the index of its top row.
    EXPECT_EQ(got[27].si & 0xFF, cga_font['Z' * CGA_GLYPH_ROWS]) << "the top row of 'Z' moved up a character row";
    EXPECT_EQ(got[27].di & 0xFF, 0x00) << "the last row was blanked";
    EXPECT_EQ(got[28].ax, 0x2801);
}

}  // namespace
}  // namespace fwtest
