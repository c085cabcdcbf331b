// Colour graphics adapter: video memory, ports, raster status, text attributes, glyphs,
// cursor, graphics palettes and when the picture changes, on a bus whose clock the test
// drives.
#include "pc/cga.h"
#include "pc/cga_font.h"
#include "pc/cga_render.h"
#include "tests/pc/cga_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using cgatest::CgaRig;
using cgatest::kBlinkClocks;
using cgatest::kFrameClocks;
using cgatest::kLineClocks;
using cgatest::kTickClocks;

// The sixteen RGBI colours as a monitor shows them (6 is brown).
constexpr uint32_t kRgbi[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Mode register values. Bit 0x01 picks 80 columns in text, 0x02 graphics, 0x04 turns the colour
// burst off, 0x10 together with 0x02 gives 640 pixels, and 0x20 makes attribute bit 7 blink the
// character.
constexpr uint8_t kModeText80 = 0x09;
constexpr uint8_t kModeText40 = 0x08;
constexpr uint8_t kModeBlink = 0x20;
constexpr uint8_t kModeGraphics320 = 0x0A;
constexpr uint8_t kModeGraphics320BurstOff = 0x0E;
constexpr uint8_t kModeGraphics640 = 0x1A;
constexpr uint8_t kGlyphBlock = 0xDB;  // every row lit
constexpr uint8_t kGlyphEmpty = 0x00;  // no row lit

// Status bits as the raster leaves them after `ticks` ticks since the adapter was built.
uint8_t expected_status(uint64_t ticks)
{
    // No tick has run yet, so not even the two constant bits of 0x06 are set.
    if (ticks == 0) {
        return 0;
    }
    const uint64_t position = (ticks - 1) % CGA_TICKS_PER_FRAME;
    const uint64_t line = position / CGA_TICKS_PER_LINE;
    uint8_t status = 0x06;
    // The last of a line's four ticks reports bit 0, so tick 4 (position 3) gives 0x07.
    if (position % CGA_TICKS_PER_LINE == 3) {
        status |= 0x01;
    }
    if (line >= 224) {
        status |= 0x08;
    }
    return status;
}

// Rows 0-7 of one 8 x 8 cell that are entirely `color`, as a bit mask (bit r = row r).
uint8_t rows_filled_with(const CgaRig& rig, uint32_t x, uint32_t y, uint32_t color)
{
    // A single pixel of another colour drops its row from the mask. A cursor on rows 6 and 7 of an
    // empty cell gives 0xC0 for white and 0x3F for the background.
    uint8_t mask = 0;
    for (uint32_t row = 0; row < 8; ++row) {
        bool all = true;
        for (uint32_t column = 0; column < 8; ++column) {
            all = all && rig.pixel(x + column, y + row) == color;
        }
        if (all) {
            mask = static_cast<uint8_t>(mask | (1u << row));
        }
    }
    return mask;
}

// ---- Video memory ----

TEST(CgaMemory, PowerOnPatternThenMirroredFourTimes)
{
    CgaRig rig;
    const uint8_t first[] = {0x71, 0x47, 0x1D, 0x94};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bus_mem_read(CGA_MEM_FIRST + i), first[i]) << i;
    }
    // The addresses take in both ends of the window and points in later copies. 0xC0123 is 0x8123
    // into the window, which is offset 0x0123 of the 16 KB. Some share an offset, such as 0xB8000
    // and 0xBC000, so the value rises before each write to tell a new byte from an old one.
    const uint32_t writes[] = {0xB8000, 0xBBFFF, 0xBC000, 0xC0123, 0xC5555, 0xC7FFF};
    uint8_t value = 0x10;
    for (uint32_t address : writes) {
        ++value;
        bus_mem_write(address, value);
        const uint32_t offset = (address - CGA_MEM_FIRST) % CGA_VRAM_BYTES;
        for (uint32_t copy = 0; copy < 4; ++copy) {
            EXPECT_EQ(bus_mem_read(CGA_MEM_FIRST + copy * CGA_VRAM_BYTES + offset), value)
                << std::hex << address << " copy " << copy;
        }
    }
    // The window ends at 0xC7FFF: the next paragraph is ordinary memory again.
    bus_mem_write(0xC8000, 0xEE);
    EXPECT_EQ(bus_mem_read(0xC8000), 0xEE);
    // Offset 0 still holds 0x13 from the write to 0xBC000; if 0xC8000 were a fifth copy, it would
    // read 0xEE here.
    EXPECT_NE(bus_mem_read(0xB8000), 0xEE);
}

// ---- Ports ----

TEST(CgaPorts, ResetStateAndPictureSize)
{
    CgaRig rig;
    EXPECT_EQ(rig.in(CGA_PORT_MODE), 0x01);
    EXPECT_EQ(rig.in(CGA_PORT_COLOR), 0x20);
    // The clock has not moved since the bus was built, so the raster has not yet set any status
    // bit.
    EXPECT_EQ(rig.in(CGA_PORT_STATUS), 0x00);
    EXPECT_EQ(rig.width(), 640u);
    EXPECT_EQ(rig.height(), 200u);
}

TEST(CgaPorts, CrtcIndexAndDataOnEveryPortPair)
{
    CgaRig rig;
    const uint16_t index_ports[] = {0x3D0, 0x3D2, 0x3D4, 0x3D6};
    // The value rises before every write, so the 4 x 18 writes use 0x41 to 0x88 without a repeat
    // and a register left over from an earlier pair cannot pass.
    uint8_t value = 0x40;
    for (uint16_t index_port : index_ports) {
        for (uint8_t index = 0; index < CGA_CRTC_REGISTERS; ++index) {
            rig.out(index_port, index);
            rig.out(static_cast<uint16_t>(index_port + 1), ++value);
            // Read back through another pair of ports.
            const uint16_t other = index_port == 0x3D4 ? 0x3D0 : 0x3D4;
            // The index is written and read through the other pair as well, which shows that the
            // pairs are aliases of one index and one register file.
            rig.out(other, index);
            EXPECT_EQ(rig.in(other), index);
            EXPECT_EQ(rig.in(static_cast<uint16_t>(other + 1)), value) << std::hex << index_port << " R" << +index;
        }
    }
    // Indexes past R17 are kept as the index but select nothing.
    for (uint8_t index : {uint8_t{18}, uint8_t{31}, uint8_t{0xFF}}) {
        rig.out(0x3D4, index);
        rig.out(0x3D5, 0x99);
        EXPECT_EQ(rig.in(0x3D4), index);
        EXPECT_EQ(rig.in(0x3D5), 0x00);
    }
    // R17 last took 0x88 in the loop above. Were an index past the end clamped to the last
    // register, 0x99 would show up here.
    rig.out(0x3D4, 17);
    EXPECT_NE(rig.in(0x3D5), 0x99);
}

TEST(CgaPorts, UnusedPortsReadFFAndIgnoreWrites)
{
    CgaRig rig;
    for (uint16_t port = 0x3DA; port <= 0x3DF; ++port) {
        rig.out(port, 0x5A);
    }
    EXPECT_EQ(rig.in(CGA_PORT_MODE), 0x01);
    EXPECT_EQ(rig.in(CGA_PORT_COLOR), 0x20);
    EXPECT_EQ(rig.in(CGA_PORT_STATUS), 0x00);
    // The reads start one port later than the writes, because 0x3DA is the status port and answers
    // with the raster bits, not 0xFF.
    for (uint16_t port = 0x3DB; port <= 0x3DF; ++port) {
        EXPECT_EQ(rig.in(port), 0xFF) << std::hex << port;
    }
}

TEST(CgaPorts, ModeChoosesPictureWidth)
{
    struct Case {
        uint8_t mode;
        uint32_t width;
    };
    const Case cases[] = {
        {0x09, 640}, {0x08, 320}, {0x0A, 320},
        {0x1A, 640}, {0x00, 320}, {0x2D, 640},  // 80-column text with blink and burst off
        {0x0B, 320},                            // graphics ignores the 80-column bit
        {0x12, 640},                            // 640 x 200 needs no other bit
    };
    CgaRig rig;
    for (const Case& c : cases) {
        // The clock does not move in this test, so the mode write itself has to report the new
        // size; waiting for a frame end would leave the old width.
        rig.out(CGA_PORT_MODE, c.mode);
        EXPECT_EQ(rig.in(CGA_PORT_MODE), c.mode);
        EXPECT_EQ(rig.width(), c.width) << std::hex << +c.mode;
        EXPECT_EQ(rig.height(), 200u);
    }
}

// ---- Raster and status ----

TEST(CgaStatus, RetraceBitsOverAFrameTickByTick)
{
    CgaRig rig;
    uint32_t vertical = 0;
    uint32_t inactive = 0;
    for (uint32_t tick = 1; tick <= CGA_TICKS_PER_FRAME; ++tick) {
        // With the default step of 64 this arrives as 64 and then 12 clocks, so the tick falls due
        // on the second call and the first must be carried over.
        rig.advance(kTickClocks);
        const uint8_t status = rig.in(CGA_PORT_STATUS);
        ASSERT_EQ(status, expected_status(tick)) << "tick " << tick;
        vertical += (status & 0x08) ? 1 : 0;
        inactive += (status & 0x01) ? 1 : 0;
    }
    EXPECT_EQ(vertical, 32u * CGA_TICKS_PER_LINE);  // lines 224-255
    EXPECT_EQ(inactive, CGA_LINES_PER_FRAME);       // one tick in four
}

TEST(CgaStatus, FollowsEmulatedTimeForAnyStepSize)
{
    // The limits lie below, at and just above the 76 clocks of a tick. With 5000 a single step can
    // span 65 ticks, over sixteen lines, which the adapter has to catch up on in one call.
    const uint32_t longest_steps[] = {1, 13, 75, 76, 77, 200, 5000};
    for (uint32_t longest : longest_steps) {
        CgaRig rig;
        // Seeding with the limit gives each run the same steps every time, so a failure can be
        // repeated.
        std::mt19937 random(longest);
        std::uniform_int_distribution<uint32_t> step(1, longest);
        uint64_t clocks = 0;
        while (clocks < 3 * kFrameClocks) {
            const uint32_t n = step(random);
            // Passing n as the step too delivers the whole amount in one timer call instead of
            // slices of 64.
            rig.advance(n, n);
            clocks += n;
            // The division rounds down, so clocks that do not fill a tick must be kept for the
            // next step. A raster that dropped them would fall behind this count.
            ASSERT_EQ(rig.in(CGA_PORT_STATUS), expected_status(clocks / kTickClocks))
                << "steps up to " << longest << ", at clock " << clocks;
        }
    }
}

TEST(CgaStatus, ResetClearsStatusUntilTheNextTick)
{
    CgaRig rig;
    rig.advance(230 * kLineClocks);
    EXPECT_EQ(rig.in(CGA_PORT_STATUS)&0x08, 0x08);
    // Half a tick puts the reset between two ticks, where a restarted tick timer would show.
    rig.advance(kTickClocks / 2);
    ASSERT_TRUE(bus_reset_all());
    EXPECT_EQ(rig.in(CGA_PORT_STATUS), 0x00);
    rig.advance(kTickClocks);
    // Reset clears the status but restarts neither the raster nor the clock count: 69920 + 38 + 76
    // = 70034 clocks make 921 ticks, so the expected line is 230 and not 0.
    EXPECT_EQ(rig.in(CGA_PORT_STATUS), expected_status(rig.now() / kTickClocks));
}

TEST(CgaBlink, PhaseFlipsEvery333333Microseconds)
{
    // The cursor shows only in the half of the blink cycle where the phase is true.
    CgaRig rig;
    rig.poke_cell(0, ' ', 0x07);
    uint32_t shown_at_frame = 0;
    uint32_t hidden_at_frame = 0;
    // The flips fall in frames 21 and 41, so 45 frames are enough to see the cursor come and go.
    for (uint32_t frame = 1; frame <= 45; ++frame) {
        rig.to_frame_end();
        // The space is grey on black, so fully white rows can only come from the cursor.
        const bool shown = rows_filled_with(rig, 0, 0, kRgbi[15]) != 0;
        if (shown && shown_at_frame == 0) {
            shown_at_frame = frame;
        }
        if (!shown && shown_at_frame != 0 && hidden_at_frame == 0) {
            hidden_at_frame = frame;
        }
    }
    // The first frame to end after each flip shows it.
    EXPECT_EQ(shown_at_frame, kBlinkClocks / kFrameClocks + 1);
    // Two blink periods are 3181814 clocks, or 40 whole frames of 77824 and a part, so the cursor
    // is gone at the end of frame 41. The first flip gives 20 and a part, hence frame 21.
    EXPECT_EQ(hidden_at_frame, 2 * kBlinkClocks / kFrameClocks + 1);
}

// ---- Text ----

TEST(CgaText, CharacterAppearsAtTheNextFrameEnd)
{
    CgaRig rig;
    rig.to_frame_end();
    // Wiping the host buffer at a frame end leaves 0 in places the adapter has not drawn since.
    // Attribute 0x1F has no black in it, so any drawing of the cell replaces the 0.
    rig.clear_frame();
    rig.poke_cell(0, 'A', 0x1F);
    rig.advance(kFrameClocks - 1);
    EXPECT_EQ(rig.pixel(3, 0), 0u);
    rig.advance(1);
    // Bit 7 is the leftmost pixel. Frame 2 ends long before the first blink flip, so the cursor,
    // which also sits on cell 0, does not cover rows 6 and 7.
    const uint8_t glyph_a[8] = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
    for (uint32_t row = 0; row < 8; ++row) {
        for (uint32_t column = 0; column < 8; ++column) {
            const bool lit = (glyph_a[row] & (0x80 >> column)) != 0;
            ASSERT_EQ(rig.pixel(column, row), lit ? 0xFFFFFFu : 0x0000AAu) << column << "," << row;
        }
    }
}

TEST(CgaText, EveryAttributeWithBlinkingOrBrightBackgrounds)
{
    // Cell 2a holds the full block (foreground only), cell 2a + 1 the empty glyph
    // (background only), for every attribute a; checked in both halves of the blink cycle.
    for (const uint8_t mode : {kModeText80, static_cast<uint8_t>(kModeText80 | kModeBlink)}) {
        CgaRig rig;
        rig.out(CGA_PORT_MODE, mode);
        rig.crtc(CGA_CRTC_CURSOR_START, 0x20);  // no cursor over the cells
        // 512 cells fill six rows of 80 and part of a seventh, so every attribute is on screen in
        // a single picture.
        for (uint32_t attribute = 0; attribute < 256; ++attribute) {
            rig.poke_cell(attribute * 2, kGlyphBlock, static_cast<uint8_t>(attribute));
            rig.poke_cell(attribute * 2 + 1, kGlyphEmpty, static_cast<uint8_t>(attribute));
        }
        for (const bool hidden_phase : {false, true}) {
            if (hidden_phase) {
                // One blink period from the end of frame 1, then on to a frame end, stops at frame
                // 22, between the flips at frames 21 and 41. This is the half in which blinking
                // characters vanish and the cursor shows.
                rig.advance(kBlinkClocks);
            }
            rig.to_frame_end();
            for (uint32_t attribute = 0; attribute < 256; ++attribute) {
                const bool blinks = (attribute & 0x80) != 0;
                uint32_t foreground = kRgbi[attribute & 15];
                uint32_t background = kRgbi[(attribute >> 4) & 7];
                // Without blinking, bit 7 is the intensity of the background: 0x9F is white on
                // light blue (colour 9). With blinking the background stays blue (colour 1).
                if (blinks && !(mode & kModeBlink)) {
                    background = kRgbi[((attribute >> 4) & 7) + 8];
                }
                // A hidden character is drawn in its own background colour, so the full block has
                // to match the empty cell beside it.
                if (blinks && (mode & kModeBlink) && hidden_phase) {
                    foreground = background;
                }
                const uint32_t cell = attribute * 2;
                const uint32_t x = (cell % 80) * 8;
                const uint32_t y = (cell / 80) * 8;
                ASSERT_EQ(rows_filled_with(rig, x, y, foreground), 0xFF)
                    << "mode " << std::hex << +mode << " attribute " << attribute << " phase " << hidden_phase;
                ASSERT_EQ(rows_filled_with(rig, x + 8, y, background), 0xFF)
                    << "mode " << std::hex << +mode << " attribute " << attribute << " phase " << hidden_phase;
            }
        }
    }
}

TEST(CgaText, FortyColumnsUseTheNarrowPicture)
{
    CgaRig rig;
    rig.out(CGA_PORT_MODE, kModeText40);
    rig.crtc(CGA_CRTC_CURSOR_START, 0x20);
    // Cell 39 ends the first row at x 312, cell 40 starts the second at y 8, and cell 999 is the
    // last, at x 312 and y 192. An 80-column layout would put cell 40 on the first row.
    rig.poke_cell(39, kGlyphBlock, 0x0C);
    rig.poke_cell(40, kGlyphBlock, 0x0A);
    rig.poke_cell(999, kGlyphBlock, 0x0E);
    rig.to_frame_end();
    ASSERT_EQ(rig.width(), 320u);
    EXPECT_EQ(rows_filled_with(rig, 312, 0, kRgbi[12]), 0xFF);
    EXPECT_EQ(rows_filled_with(rig, 0, 8, kRgbi[10]), 0xFF);
    EXPECT_EQ(rows_filled_with(rig, 312, 192, kRgbi[14]), 0xFF);
}

TEST(CgaText, StartAddressCountsCells)
{
    struct Case {
        uint8_t high;
        uint8_t low;
        uint32_t first_byte;  // video memory offset of the top-left cell
    };
    // The two registers form a cell number, and a cell is two bytes: 0x00A0 is cell 160 at byte
    // 320, and 0x1FFF is cell 8191 at byte 0x3FFE.
    const Case cases[] = {
        {0x00, 0x00, 0},      {0x00, 0xA0, 320},    {0x00, 0x50, 160},
        {0x07, 0xD0, 4000},   {0x1F, 0xFF, 0x3FFE},  // the last cell of video memory, then wrapping to 0
        {0x3F, 0xFF, 0x3FFE},                        // the top bit of the 14-bit address repeats the 8 K cells
    };
    for (const Case& c : cases) {
        CgaRig rig;
        rig.crtc(CGA_CRTC_CURSOR_START, 0x20);
        rig.crtc(CGA_CRTC_START_HIGH, c.high);
        rig.crtc(CGA_CRTC_START_LOW, c.low);
        rig.poke(c.first_byte, kGlyphBlock);
        rig.poke(c.first_byte + 1, 0x0D);
        // The second cell on screen follows in memory modulo 16 KB, so for a start at 0x3FFE its
        // bytes are 0 and 1.
        rig.poke((c.first_byte + 2) % CGA_VRAM_BYTES, kGlyphBlock);
        rig.poke((c.first_byte + 3) % CGA_VRAM_BYTES, 0x0B);
        rig.to_frame_end();
        EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[13]), 0xFF) << std::hex << +c.high << +c.low;
        EXPECT_EQ(rows_filled_with(rig, 8, 0, kRgbi[11]), 0xFF) << std::hex << +c.high << +c.low;
    }
}

// The picture after changes equals a full redraw of the same state, however the redraw
// got there (cells are skipped when their look is unchanged).
TEST(CgaText, IncrementalRedrawMatchesAFullDraw)
{
    CgaRig rig;
    std::mt19937 random(1234);
    auto pick = [&random](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
    const uint8_t modes[] = {kModeText80, kModeText40, kModeText80 | kModeBlink, kModeText40 | kModeBlink};
    auto shadow = std::make_unique<CgaDevice>();
    std::vector<uint32_t> full(640 * 200);
    for (uint32_t frame = 0; frame < 60; ++frame) {
        // Between 0 and 39 changes are made, so some frames alter little or nothing and most cells
        // can be skipped, while others mix mode, scroll, cursor and memory changes.
        const uint32_t changes = pick(40);
        for (uint32_t i = 0; i < changes; ++i) {
            switch (pick(8)) {
            case 0:
                rig.out(CGA_PORT_MODE, modes[pick(4)]);
                break;
            case 1:
                // The starts are 0, 40, 80 and 120 cells, which scroll by whole rows at 40 columns
                // and by half rows at 80. The pokes below reach byte 4199, past the 4000 bytes
                // shown from start 0, so that scrolled-in cells change too.
                rig.crtc(CGA_CRTC_START_LOW, static_cast<uint8_t>(pick(4) * 40));
                break;
            case 2:
                rig.crtc(CGA_CRTC_CURSOR_LOW, static_cast<uint8_t>(pick(256)));
                break;
            case 3:
                // One write in four also sets bit 5, so the cursor is switched off in some frames
                // and back on in others.
                rig.crtc(CGA_CRTC_CURSOR_START, static_cast<uint8_t>(pick(8) | (pick(4) == 0 ? 0x20 : 0)));
                break;
            default:
                rig.poke(pick(4200), static_cast<uint8_t>(pick(256)));
                break;
            }
        }
        // Up to a quarter of a blink period passes, about five frames, so the 60 rounds also cross
        // blink flips, after which cells change with no write to them.
        rig.advance(pick(kBlinkClocks / 4));
        rig.to_frame_end();
        *shadow = *rig.cga();
        // The copy brought along the pointer to the rig's own frame buffer. It has to be
        // redirected each round before drawing, or the reference would overwrite the picture being
        // checked.
        shadow->pixels = full.data();
        // With the cache marked invalid no cell counts as unchanged, so the reference is drawn in
        // full from the copied state.
        shadow->text_cache_valid = false;
        cga_draw_text(shadow.get());
        const uint32_t width = rig.width();
        // A 40-column picture fills only 320 x 200 entries of the larger buffer; what follows is
        // left from wider frames and must stay out of the comparison.
        ASSERT_EQ(rig.picture(), std::vector<uint32_t>(full.begin(), full.begin() + width * 200)) << "frame " << frame;
    }
}

// ---- Cursor ----

TEST(CgaCursor, ShapeFromStartAndEndRows)
{
    struct Case {
        uint8_t start_register;
        uint8_t end_register;
        uint8_t rows;  // bit r = row r drawn as cursor
    };
    // A start row above the end row wraps round the cell instead of hiding the cursor: 7 to 0
    // gives rows 7 and 0, mask 0x81. Start 5 with end 12 stops at row 7 and gives 0xE0.
    const Case cases[] = {
        {0x06, 0x07, 0xC0}, {0x00, 0x07, 0xFF}, {0x03, 0x03, 0x08}, {0x06, 0x02, 0xC7},  // wraps: rows 6, 7, 0, 1, 2
        {0x07, 0x00, 0x81}, {0x05, 0x0C, 0xE0},  // an end row past the cell stops at its last row
        {0x46, 0x07, 0xC0},                      // blink-rate bit 6 alone keeps the cursor
        {0x20, 0x07, 0x00},                      // cursor off
        {0x08, 0x0F, 0x00},                      // a start row past the cell: no cursor
        {0x10, 0x07, 0x00},
    };
    for (const Case& c : cases) {
        CgaRig rig;
        rig.poke_cell(0, ' ', 0x47);  // grey on red
        rig.crtc(CGA_CRTC_CURSOR_START, c.start_register);
        rig.crtc(CGA_CRTC_CURSOR_END, c.end_register);
        // The cursor is hidden in the first half of the blink cycle, so without this wait every
        // case would read as no cursor.
        rig.advance(kBlinkClocks);
        rig.to_frame_end();
        EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[15]), c.rows)
            << std::hex << +c.start_register << " " << +c.end_register;
        // The remaining rows must keep the red background, so the cursor may not spill over: 0xC7
        // leaves 0x38. The cast is needed because ~ widens to int.
        EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[4]), static_cast<uint8_t>(~c.rows));
    }
}

TEST(CgaCursor, HiddenByStartRegisterAndShownAgain)
{
    CgaRig rig;
    rig.poke_cell(0, ' ', 0x07);
    rig.advance(kBlinkClocks);
    rig.to_frame_end();
    EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[15]), 0xC0);
    // The three pictures are the ends of frames 21, 22 and 23, all before the flip at frame 41, so
    // the cursor disappears because of this write and not through blinking.
    rig.crtc(CGA_CRTC_CURSOR_START, 0x20);
    rig.to_frame_end();
    EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[15]), 0x00);
    rig.crtc(CGA_CRTC_CURSOR_START, 0x06);
    rig.to_frame_end();
    EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[15]), 0xC0);
}

TEST(CgaCursor, PositionIsTheCursorAddressLessTheStartAddress)
{
    struct Case {
        uint8_t mode;
        uint16_t start;
        uint16_t cursor;
        int32_t cell;  // -1: off screen
    };
    // The difference is taken in 14 bits: start 0x3FF0 and cursor 0x0005 are 0x15 apart, which is
    // cell 21. A cursor just before the start, 79 against 80, becomes a huge distance and is off
    // screen.
    const Case cases[] = {
        {kModeText80, 0, 0, 0},        {kModeText80, 0, 81, 81},     {kModeText80, 0, 1999, 1999},
        {kModeText80, 0, 2000, -1},    {kModeText80, 80, 80, 0},     {kModeText80, 80, 79, -1},
        {kModeText80, 80, 2079, 1999}, {kModeText80, 80, 2080, -1},  {kModeText40, 0, 41, 41},
        {kModeText40, 0, 1000, -1},    {kModeText40, 500, 999, 499}, {kModeText80, 0x3FF0, 0x0005, 21},
        {kModeText80, 0, 0x2000, -1},  // the 6845 compares all 14 address bits
    };
    for (const Case& c : cases) {
        CgaRig rig;
        rig.out(CGA_PORT_MODE, c.mode);
        for (uint32_t cell = 0; cell < 2000; ++cell) {
            // For start 0x3FF0 these offsets run past 16 KB, yet stay inside the 64 KB window, and
            // its mirrored copies bring them back to the cells that are displayed.
            rig.poke_cell(c.start + cell, ' ', 0x07);
        }
        rig.crtc(CGA_CRTC_START_HIGH, static_cast<uint8_t>(c.start >> 8));
        rig.crtc(CGA_CRTC_START_LOW, static_cast<uint8_t>(c.start));
        rig.crtc(CGA_CRTC_CURSOR_HIGH, static_cast<uint8_t>(c.cursor >> 8));
        rig.crtc(CGA_CRTC_CURSOR_LOW, static_cast<uint8_t>(c.cursor));
        // Start row 0 with the end row left at 7 makes the cursor a full block, so a cell holds it
        // exactly when all eight rows are white.
        rig.crtc(CGA_CRTC_CURSOR_START, 0x00);
        rig.advance(kBlinkClocks);
        rig.to_frame_end();
        const uint32_t columns = c.mode & 1 ? 80 : 40;
        std::vector<uint32_t> cursor_cells;
        // The whole screen is searched, not just the expected cell, so a second cursor or one in
        // the wrong place also fails.
        for (uint32_t cell = 0; cell < columns * 25; ++cell) {
            if (rows_filled_with(rig, (cell % columns) * 8, (cell / columns) * 8, kRgbi[15]) == 0xFF) {
                cursor_cells.push_back(cell);
            }
        }
        const std::vector<uint32_t> expected =
            c.cell < 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{static_cast<uint32_t>(c.cell)};
        EXPECT_EQ(cursor_cells, expected) << "start " << c.start << " cursor " << c.cursor;
    }
}

TEST(CgaCursor, MovingItRestoresTheCellBelow)
{
    CgaRig rig;
    rig.poke_cell(0, kGlyphEmpty, 0x17);
    rig.poke_cell(5, kGlyphEmpty, 0x27);
    rig.advance(kBlinkClocks);
    rig.to_frame_end();
    EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[15]), 0xC0);
    // Only the cursor address changes and no byte of cell 0 is written, so a redraw that looked at
    // character and attribute alone would leave the old cursor behind.
    rig.crtc(CGA_CRTC_CURSOR_LOW, 5);
    rig.to_frame_end();
    // All eight rows are blue again, rows 6 and 7 included.
    EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[1]), 0xFF);
    EXPECT_EQ(rows_filled_with(rig, 40, 0, kRgbi[15]), 0xC0);
    EXPECT_EQ(rows_filled_with(rig, 40, 0, kRgbi[2]), 0x3F);  // white on the cell's background
}

// ---- Glyphs ----

TEST(CgaGlyphs, FixedRowsOfTheCharacterGenerator)
{
    struct Case {
        uint8_t code;
        std::array<uint8_t, 8> rows;
    };
    const Case cases[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
        {0x02, {0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0xFF, 0x7E}},
        {0x30, {0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0x00}},
        {0x41, {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00}},
        {0x61, {0x00, 0x00, 0x3C, 0x06, 0x3E, 0x66, 0x3E, 0x00}},
        {0xB0, {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}},
        {0xC9, {0x00, 0x00, 0x7F, 0x60, 0x6F, 0x6C, 0x6C, 0x6C}},
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xFF, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    CgaRig rig;
    // Cell 0 holds one of the glyphs under test, and the cursor would otherwise sit on it.
    rig.crtc(CGA_CRTC_CURSOR_START, 0x20);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        rig.poke_cell(i, cases[i].code, 0x0F);
    }
    rig.to_frame_end();
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (uint32_t row = 0; row < 8; ++row) {
            // The font table holds eight bytes per code, top row first, so code 0x41 starts at
            // byte 520. Checking the table and the drawn pixels separately tells a wrong font from
            // wrong drawing.
            EXPECT_EQ(cga_font[c.code * 8u + row], c.rows[row]) << std::hex << +c.code << " row " << row;
            uint8_t drawn = 0;
            for (uint32_t column = 0; column < 8; ++column) {
                if (rig.pixel(i * 8 + column, row) == kRgbi[15]) {
                    // Rebuilds the row byte from the pixels, the leftmost column into bit 7, so
                    // that a mirrored glyph does not pass.
                    drawn = static_cast<uint8_t>(drawn | (0x80 >> column));
                }
            }
            EXPECT_EQ(drawn, c.rows[row]) << std::hex << +c.code << " row " << row;
        }
    }
}

TEST(CgaGlyphs, EveryVisibleGlyphIsDrawnAndDistinct)
{
    std::set<std::array<uint8_t, 8>> seen;
    for (uint32_t code = 0; code < 256; ++code) {
        std::array<uint8_t, 8> rows{};
        std::copy_n(&cga_font[code * 8], 8, rows.begin());
        const bool blank = std::all_of(rows.begin(), rows.end(), [](uint8_t r) { return r == 0; });
        // These three codes must be blank and no others. They stay out of the set, where they
        // would count as repeats of one another.
        const bool space = code == 0x00 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(blank, space) << std::hex << code;
        if (!space) {
            // insert reports false in second when an equal glyph is already there, so the
            // remaining 253 have to differ from each other.
            EXPECT_TRUE(seen.insert(rows).second) << "glyph " << std::hex << code << " repeats another";
        }
    }
}

// ---- Graphics ----

TEST(CgaGraphics, Palettes320)
{
    struct Case {
        uint8_t mode;
        uint8_t color_select;
        std::array<uint32_t, 4> colors;  // pixel values 0-3
    };
    // The low four bits of the select value colour pixel value 0; 0x10 brightens the other three,
    // and 0x20 swaps green, red and brown for cyan, magenta and grey. 0x1E thus gives yellow
    // behind light green, light red and yellow. With the burst off, 0x20 makes no difference and
    // the set is cyan, red and grey.
    const Case cases[] = {
        {kModeGraphics320, 0x00, {0x000000, 0x00AA00, 0xAA0000, 0xAA5500}},
        {kModeGraphics320, 0x10, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},
        {kModeGraphics320, 0x20, {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
        {kModeGraphics320, 0x30, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {kModeGraphics320, 0x21, {0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
        {kModeGraphics320, 0x1E, {0xFFFF55, 0x55FF55, 0xFF5555, 0xFFFF55}},
        {kModeGraphics320BurstOff, 0x00, {0x000000, 0x00AAAA, 0xAA0000, 0xAAAAAA}},
        {kModeGraphics320BurstOff, 0x20, {0x000000, 0x00AAAA, 0xAA0000, 0xAAAAAA}},
        {kModeGraphics320BurstOff, 0x30, {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF}},
        {kModeGraphics320BurstOff, 0x16, {0xAA5500, 0x55FFFF, 0xFF5555, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        CgaRig rig;
        rig.out(CGA_PORT_MODE, c.mode);
        rig.out(CGA_PORT_COLOR, c.color_select);
        for (uint32_t offset = 0; offset < 80; ++offset) {
            rig.poke(offset, 0x1B);  // pixel values 0, 1, 2, 3
        }
        rig.to_frame_end();
        ASSERT_EQ(rig.width(), 320u);
        for (uint32_t x = 0; x < 320; ++x) {
            ASSERT_EQ(rig.pixel(x, 0), c.colors[x % 4])
                << "mode " << std::hex << +c.mode << " select " << +c.color_select << " x " << std::dec << x;
        }
    }
}

TEST(CgaGraphics, HighResolutionInkFromColorSelect)
{
    // Steps of 3 reach all sixteen ink colours along with various settings of bits 4 and 5, which
    // must not matter: 0x33 draws in colour 3. Clear pixels stay black whatever the ink.
    for (uint8_t select = 0; select < 0x40; select = static_cast<uint8_t>(select + 3)) {
        CgaRig rig;
        rig.out(CGA_PORT_MODE, kModeGraphics640);
        rig.out(CGA_PORT_COLOR, select);
        rig.poke(0, 0xA5);
        rig.to_frame_end();
        ASSERT_EQ(rig.width(), 640u);
        for (uint32_t x = 0; x < 8; ++x) {
            const bool set = (0xA5 & (0x80 >> x)) != 0;
            EXPECT_EQ(rig.pixel(x, 0), set ? kRgbi[select & 15] : 0u) << std::hex << +select << " x " << x;
        }
    }
}

TEST(CgaGraphics, EvenLinesFromTheFirstBankOddLinesFromTheSecond)
{
    const uint32_t lines[] = {0, 1, 2, 3, 100, 101, 198, 199};
    for (const uint32_t line : lines) {
        CgaRig rig;
        rig.out(CGA_PORT_MODE, kModeGraphics640);
        rig.out(CGA_PORT_COLOR, 0x0F);
        for (uint32_t offset = 0; offset < CGA_VRAM_BYTES; ++offset) {
            // Video memory starts with a pattern rather than zeros, which would light pixels on
            // other lines.
            rig.poke(offset, 0);
        }
        rig.poke((line & 1) * 8192 + (line >> 1) * 80 + 79, 0x01);
        rig.to_frame_end();
        // Every line is checked, so a mark that also turns up on a line from the other bank is
        // caught.
        for (uint32_t y = 0; y < 200; ++y) {
            EXPECT_EQ(rig.pixel(639, y), y == line ? 0xFFFFFFu : 0u) << "marked line " << line << ", line " << y;
        }
    }
}

TEST(CgaGraphics, ChangesAppearWhenTheRasterNextPassesTheLine)
{
    CgaRig rig;
    rig.out(CGA_PORT_MODE, kModeGraphics640);
    rig.out(CGA_PORT_COLOR, 0x0F);
    for (uint32_t offset = 0; offset < CGA_VRAM_BYTES; ++offset) {
        rig.poke(offset, 0);
    }
    rig.to_frame_end();
    // Raster on line 100 of the next frame: line 10 is behind it, line 150 ahead.
    rig.advance(100 * kLineClocks + 2 * kTickClocks);
    rig.poke(5 * 80, 0xFF);          // line 10
    rig.poke(8192 + 74 * 80, 0xFF);  // line 149
    // Neither write shows at once, on the line already passed or on the one ahead.
    const uint32_t behind = rig.pixel(0, 10);
    const uint32_t ahead = rig.pixel(0, 149);
    ASSERT_EQ(behind, 0u);
    ASSERT_EQ(ahead, 0u);
    rig.advance(kLineClocks * 50 - 2 * kTickClocks - 1);  // one clock before line 149 ends
    EXPECT_EQ(rig.pixel(0, 149), ahead);
    rig.advance(1);
    EXPECT_EQ(rig.pixel(0, 149), 0xFFFFFFu);
    rig.to_frame_end();
    EXPECT_EQ(rig.pixel(0, 10), behind);
    rig.advance(11 * kLineClocks - 1);
    EXPECT_EQ(rig.pixel(0, 10), behind);
    rig.advance(1);
    EXPECT_EQ(rig.pixel(0, 10), 0xFFFFFFu);
}

// Random writes to video memory and the colour register at random times, many of them
// to lines the raster has just passed or is about to reach: after every few steps, each
// line of the picture shows video memory and colours as they were when the raster last
// ended that line.
TEST(CgaGraphics, PictureMatchesConvertingEachLineAsTheRasterEndsIt)
{
    for (const uint8_t mode : {kModeGraphics640, kModeGraphics320}) {
        CgaRig rig;
        rig.out(CGA_PORT_MODE, mode);
        const uint32_t size = rig.width() * 200;
        std::mt19937 random(mode);
        auto pick = [&random](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
        auto shadow = std::make_unique<CgaDevice>();
        // The reference starts black like the rig's cleared buffer, so lines the raster has not
        // reached yet compare equal.
        std::vector<uint32_t> expected(640 * 200, 0);
        shadow->pixels = expected.data();
        uint64_t last = rig.now();
        for (uint32_t step = 0; rig.now() < 6 * kFrameClocks; ++step) {
            if (pick(60) == 0) {
                const uint32_t raster = static_cast<uint32_t>(rig.now() / kLineClocks % CGA_LINES_PER_FRAME);
                uint32_t line = (raster + CGA_LINES_PER_FRAME - 20 + pick(40)) % CGA_LINES_PER_FRAME;
                if (line >= 200 || pick(2) == 0) {  // else near the raster, behind or ahead
                    line = pick(200);
                }
                const uint32_t offset = (line & 1) * 8192 + (line >> 1) * 80 + pick(80);
                // The XOR value is 1 to 255 and never 0, so each poke really changes the byte.
                rig.poke(offset, static_cast<uint8_t>(rig.cga()->vram[offset] ^ (1 + pick(255))));
            }
            if (pick(2000) == 0) {
                rig.out(CGA_PORT_COLOR, static_cast<uint8_t>(pick(64)));
            }
            // A step of at most 76 clocks crosses at most one tick, so no line end can slip by
            // between two looks at the clock.
            const uint32_t clocks = 1 + pick(kTickClocks);
            rig.advance(clocks, clocks);
            // Line n ends (n + 1) x 4 ticks into a frame; a step is shorter than a line.
            const uint64_t now = rig.now();
            const uint64_t ticks = now / kTickClocks;
            // A line ends on the step in which the tick count changes and reaches a multiple of
            // four. Without the first test, later steps within the same tick would draw the line
            // again, with newer memory.
            const bool line_ended = ticks != last / kTickClocks && ticks % CGA_TICKS_PER_LINE == 0;
            last = now;
            const uint64_t line = (ticks / CGA_TICKS_PER_LINE + CGA_LINES_PER_FRAME - 1) % CGA_LINES_PER_FRAME;
            if (line_ended && line < 200) {
                // This step's writes came before its clocks, so memory and registers now are what
                // the raster saw as the line ended. The shadow is not refreshed at other times,
                // which keeps later writes out of lines already drawn.
                std::copy(std::begin(rig.cga()->vram), std::end(rig.cga()->vram), shadow->vram);
                shadow->mode = rig.cga()->mode;
                shadow->color_select = rig.cga()->color_select;
                cga_draw_graphics_line(shadow.get(), static_cast<uint32_t>(line));
            }
            if (step % 8 == 0) {
                // The whole picture is compared, so a line redrawn too early fails as well as one
                // not redrawn. The first differing entry gives the pixel named in the message.
                const auto mismatch = std::mismatch(expected.begin(), expected.begin() + size, rig.frame());
                ASSERT_EQ(mismatch.first, expected.begin() + size)
                    << "mode " << std::hex << +mode << std::dec << " at clock " << now << ", pixel "
                    << (mismatch.first - expected.begin()) % rig.width() << ","
                    << (mismatch.first - expected.begin()) / rig.width();
            }
        }
    }
}

// ---- Without a frame buffer ----

TEST(CgaNoDisplay, RegistersAndMemoryWorkAndNothingIsDrawn)
{
    CgaRig rig(false);
    // With no size callback in the display the rig's recorded size stays at 0.
    EXPECT_EQ(rig.width(), 0u);
    rig.poke_cell(0, 'A', 0x1F);
    rig.out(CGA_PORT_MODE, kModeGraphics640);
    rig.poke(0, 0xFF);
    rig.advance(2 * kFrameClocks + 5 * kTickClocks);
    EXPECT_EQ(rig.in(CGA_PORT_STATUS), expected_status(rig.now() / kTickClocks));
    EXPECT_EQ(bus_mem_read(CGA_MEM_FIRST), 0xFF);
    EXPECT_EQ(rig.in(CGA_PORT_MODE), kModeGraphics640);
    EXPECT_EQ(rig.width(), 0u);
    // The width is 0, so this reads the first entry of the host buffer, which must be as the rig
    // cleared it.
    EXPECT_EQ(rig.pixel(0, 0), 0u);
}

// ---- Reset ----

TEST(CgaReset, RestoresModeColoursAndCursorKeepsCrtcAndMemory)
{
    CgaRig rig;
    rig.out(CGA_PORT_MODE, kModeGraphics320);
    rig.out(CGA_PORT_COLOR, 0x07);
    // Each register gets a value that differs from its state at power-on, so the checks below can
    // tell what the reset restored from what it left alone.
    rig.crtc(CGA_CRTC_START_LOW, 40);
    rig.crtc(CGA_CRTC_CURSOR_START, 0x20);
    rig.crtc(CGA_CRTC_CURSOR_LOW, 99);
    rig.poke_cell(40, ' ', 0x07);
    ASSERT_TRUE(bus_reset_all());
    EXPECT_EQ(rig.in(CGA_PORT_MODE), 0x01);
    EXPECT_EQ(rig.in(CGA_PORT_COLOR), 0x20);
    EXPECT_EQ(rig.width(), 320u);  // left for the firmware's first mode write
    rig.out(0x3D4, CGA_CRTC_START_LOW);
    EXPECT_EQ(rig.in(0x3D5), 40);
    rig.out(0x3D4, CGA_CRTC_CURSOR_LOW);
    EXPECT_EQ(rig.in(0x3D5), 99);  // the register keeps its value, the cursor does not
    EXPECT_EQ(bus_mem_read(CGA_MEM_FIRST + 80), ' ');
    // The cursor is back at address 0 with rows 6-7, and shown.
    rig.out(CGA_PORT_MODE, kModeText80);
    // The start address survived the reset at 40, which would put address 0 off the screen.
    rig.crtc(CGA_CRTC_START_LOW, 0);
    rig.poke_cell(0, ' ', 0x07);
    // Moves into the half of the blink cycle in which the cursor shows.
    rig.advance(kBlinkClocks);
    rig.to_frame_end();
    // Rows 6 and 7 on cell 0 show that the reset undid both the 0x20 that hid the cursor and its
    // move to 99.
    EXPECT_EQ(rows_filled_with(rig, 0, 0, kRgbi[15]), 0xC0);
}

}  // namespace
