// The keyboard interrupt and INT 16h, with the int16_keys test program: scan code
// sequences typed at the machine and the keys, shift states and side effects that the
// program reads back.
#include "tests/firmware/firmware_fixture.h"

namespace fwtest {
namespace {

class Int16Test : public FirmwareTest {};

// One row of the key table. The key word has the scan code in its high byte and the character in
// its low byte, so 0x1E61 is scan code 0x1E with 'a'.
struct KeyCase {
    const char* what;
    std::vector<uint8_t> codes;  // everything typed for this case
    uint16_t key;                // what AH=00h returns
    int shiftFlags;              // byte 0040:0017 right after, -1 = not checked
};

TEST_F(Int16Test, ScanCodesBecomeBiosKeys)
{
    // The order matters, because lock states carry over: NumLock goes on in one case and off in
    // the next, Caps Lock spans two cases, and Insert leaves 0x80 set for Space. With two codes a
    // frame, a modifier goes in together with its key and the releases follow in a later frame, so
    // the flags still show it held. Alt with keypad 1 3 0 yields its key, 130 or 0x82, only when
    // Alt is released, hence flags of 0.
    const KeyCase cases[] = {
        {"a", {0x1E, 0x9E}, 0x1E61, 0x00},
        {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41, 0x02},
        {"Ctrl+C", {0x1D, 0x2E, 0xAE, 0x9D}, 0x2E03, 0x04},
        {"Alt+X", {0x38, 0x2D, 0xAD, 0xB8}, 0x2D00, 0x08},
        {"F1", {0x3B, 0xBB}, 0x3B00, 0x00},
        {"Shift+F1", {0x2A, 0x3B, 0xBB, 0xAA}, 0x5400, 0x02},
        {"Ctrl+F10", {0x1D, 0x44, 0xC4, 0x9D}, 0x6700, 0x04},
        {"Alt+F2", {0x38, 0x3C, 0xBC, 0xB8}, 0x6900, 0x08},
        {"NumLock keypad 7", {0x45, 0xC5, 0x47, 0xC7}, 0x4737, 0x20},
        {"keypad 7 after NumLock off (Home)", {0x45, 0xC5, 0x47, 0xC7}, 0x4700, 0x00},
        {"Caps Lock a", {0x3A, 0xBA, 0x1E, 0x9E}, 0x1E41, 0x40},
        {"Caps Lock Shift+a", {0x2A, 0x1E, 0x9E, 0xAA, 0x3A, 0xBA}, 0x1E61, 0x42},
        {"Alt + keypad 1 3 0", {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}, 0x0082, 0x00},
        {"Esc", {0x01, 0x81}, 0x011B, 0x00},
        {"Enter", {0x1C, 0x9C}, 0x1C0D, 0x00},
        {"Ctrl+Enter", {0x1D, 0x1C, 0x9C, 0x9D}, 0x1C0A, 0x04},
        {"Shift+Tab", {0x2A, 0x0F, 0x8F, 0xAA}, 0x0F00, 0x02},
        {"Ctrl+Break", {0x1D, 0x46, 0xC6, 0x9D}, 0x0000, 0x04},
        {"Pause, a key to end it, then b", {0x1D, 0x45, 0xC5, 0x9D, 0x1E, 0x9E, 0x30, 0xB0}, 0x3062, 0x00},
        {"Alt+1", {0x38, 0x02, 0x82, 0xB8}, 0x7800, 0x08},
        {"Backspace", {0x0E, 0x8E}, 0x0E08, 0x00},
        {"Ctrl+Home", {0x1D, 0x47, 0xC7, 0x9D}, 0x7700, 0x04},
        {"Insert", {0x52, 0xD2}, 0x5200, 0x80},
        {"Space", {0x39, 0xB9}, 0x3920, 0x80},
    };

    ASSERT_TRUE(create());
    mountProgram("int16_keys");
    ASSERT_TRUE(runUntilRecords(1, 5)) << screen();
    // Record 0 is written before any key is typed, so the cases start at index 1 and each adds one
    // record.
    const Record empty = records()[0];
    EXPECT_TRUE(empty.zero()) << "AH=01h with nothing typed";

    size_t index = 1;
    for (const auto& c : cases) {
        pressKeys(c.codes);
        ASSERT_TRUE(runUntilRecords(index + 1, 2)) << c.what;
        runSeconds(0.05);  // the rest of the case's codes arrive
        const Record r = records()[index];
        EXPECT_EQ(r.ax, c.key) << c.what << std::hex << ": got 0x" << r.ax;
        EXPECT_EQ(r.si, c.key) << c.what << ": AH=01h saw the same key first";
        if (c.shiftFlags >= 0) {
            EXPECT_EQ(r.bx & 0xFF, c.shiftFlags) << c.what << ": shift flags";
        }
        ++index;
    }
    // After the 24 cases the index is 25; a larger number of records would mean an extra key.
    EXPECT_EQ(records().size(), index) << "no key was delivered twice";

    const auto all = records();
    // Ctrl+Break is the 18th case and record 0 is not a case, so this index must change when a
    // case is put in or taken out before it.
    const Record& ctrlBreak = all[18];
    EXPECT_EQ(ctrlBreak.cx & 0x80, 0x80) << "Ctrl+Break sets 0040:0071 bit 7";
    EXPECT_EQ(ctrlBreak.dx >> 8, 0x01) << "AH=12h shows Ctrl held";
}

TEST_F(Int16Test, ShiftPrintScreenReportsNoPrinter)
{
    ASSERT_TRUE(create());
    mountProgram("int16_keys");
    ASSERT_TRUE(runUntilRecords(1, 5)) << screen();
    // The 'a' at the end is needed because the program records keys, and Shift+PrtSc should give
    // none. The next record therefore has to be the 'a' itself.
    pressKeys({0x2A, 0x37, 0xB7, 0xAA, 0x1E, 0x9E});
    ASSERT_TRUE(runUntilRecords(2, 3));
    const Record r = records()[1];
    EXPECT_EQ(r.ax, 0x1E61) << "Shift+PrtSc puts no key in the buffer";
    EXPECT_EQ(r.cx >> 8, 0xFF) << "print screen status: error (no printer)";
}

TEST_F(Int16Test, FullBufferBeepsAndKeepsFifteenKeys)
{
    ASSERT_TRUE(create());
    mountProgram("int1a_services");  // finishes and then reads no keys
    ASSERT_TRUE(runUntilRecords(0, 10)) << screen();
    // These samples are dropped, so sound left over from before the typing is not taken for a
    // beep.
    runSeconds(0.5);
    // Paced typing would stop for good at 8 waiting keys, as nothing reads them here, and the loop
    // below would never see the queue empty.
    setTypingPaced(false);
    for (int i = 0; i < 20; ++i)
        pressKeys({0x1E, 0x9E});
    std::vector<int16_t> samples;
    while (keysPending()) {
        auto more = runSeconds(1.0 / 60);
        samples.insert(samples.end(), more.begin(), more.end());
    }
    // A beep can outlast the frame of the last key, so its sound is collected for a little longer.
    auto more = runSeconds(0.5);
    samples.insert(samples.end(), more.begin(), more.end());
    const uint16_t head = peekWord(0x41A), tail = peekWord(0x41C);
    // The ring has 16 places, but one stays free because equal head and tail mean empty. Of the 20
    // keys typed, 5 find no room.
    EXPECT_EQ((tail - head + 32) % 32 / 2, 15) << "the buffer holds 15 keys";
    bool beeped = false;
    for (int16_t s : samples)
        beeped = beeped || s != 0;
    EXPECT_TRUE(beeped) << "the keys beyond 15 beep";
}

}  // namespace
}  // namespace fwtest
