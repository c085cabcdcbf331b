// Renderer of the colour adapter.
#include "pc/cga_render.h"

#include "pc/cga_font.h"

namespace {

constexpr uint8_t kAttrForeground = 0x0F;
constexpr uint8_t kAttrBackground = 0x70;
constexpr uint8_t kAttrBlink = 0x80;
constexpr uint8_t kBrightBackground = 0x08;
constexpr uint8_t kCursorForeground = 0x0F;  // the cursor is white on the cell's background
// Offsets into the palette add up: with burst off and the bright bit set the base is 16 + 8 = 24,
// giving entries 26, 28 and 30.
constexpr uint32_t kBurstOffPalette = 16;
constexpr uint32_t kBrightPalette = 8;
constexpr uint8_t kLastGlyphRow = CGA_GLYPH_ROWS - 1;

struct CellColors {
    uint8_t foreground = 0;
    uint8_t background = 0;
};

// Splits an attribute byte into palette indices. For 0x9E the foreground is 14 and the background
// 1; with blinking enabled the foreground becomes 1 during the hidden phase, and with blinking
// disabled the background becomes 9.
CellColors cell_colors(uint8_t attribute, uint8_t mode, bool blink_phase)
{
    CellColors colors;
    colors.foreground = attribute & kAttrForeground;
    colors.background = (attribute & kAttrBackground) >> 4;
    if (attribute & kAttrBlink) {
        if (mode & CGA_MODE_BLINK) {
            if (blink_phase) {
                // Equal colours hide the glyph, and they also change the cell's cached look, so
                // each phase change redraws blinking cells without a separate list of them.
                colors.foreground = colors.background;
            }
        } else {
            colors.background |= kBrightBackground;
        }
    }
    return colors;
}

// Rows of the cursor block: start row through end row, wrapping from row 7 to row 0
// when the end is above the start. The 6845 never reaches a start row beyond the cell's
// last row, so that shows nothing; an end row beyond it runs the cursor to the bottom.
uint8_t cursor_row_mask(uint8_t start_row, uint8_t end_row)
{
    if (start_row > kLastGlyphRow) {
        return 0;
    }
    const auto rows_from = [](uint8_t first) { return static_cast<uint8_t>(0xFFu << first); };
    const auto rows_to = [](uint8_t last) { return static_cast<uint8_t>(0xFFu >> (kLastGlyphRow - last)); };
    if (end_row > kLastGlyphRow) {
        return rows_from(start_row);
    }
    if (start_row <= end_row) {
        // Both ends bound the block here: start 6 and end 7 give 0xC0 & 0xFF = 0xC0, the bottom
        // two rows.
        return static_cast<uint8_t>(rows_from(start_row) & rows_to(end_row));
    }
    // The union makes the split cursor: start 6 and end 1 give 0xC0 | 0x03 = 0xC3, rows 0, 1, 6
    // and 7.
    return static_cast<uint8_t>(rows_from(start_row) | rows_to(end_row));
}

// Draws the glyph rows whose bit is set in row_mask (bit r = row r) of one cell.
void draw_cell(uint32_t* pixels, uint32_t stride, uint32_t x, uint32_t y, uint8_t glyph, CellColors colors,
               uint8_t row_mask)
{
    const uint32_t ink = cga_palette[colors.foreground];
    const uint32_t paper = cga_palette[colors.background];
    const uint8_t* rows = &cga_font[static_cast<uint32_t>(glyph) * CGA_GLYPH_ROWS];
    for (uint32_t row = 0; row < CGA_GLYPH_ROWS; ++row) {
        // Rows left out keep their present pixels, which lets the cursor be laid over a character
        // already drawn.
        if ((row_mask & (1u << row)) == 0) {
            continue;
        }
        const uint8_t bits = rows[row];
        uint32_t* out = pixels + (y + row) * stride + x;
        for (uint32_t column = 0; column < CGA_CELL_PIXELS; ++column) {
            out[column] = (bits & (0x80u >> column)) ? ink : paper;
        }
    }
}

}  // namespace

const uint32_t cga_palette[CGA_PALETTE_ENTRIES] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55,
    0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF, 0x000000, 0x000000, 0x00AAAA, 0x000000, 0xAA0000, 0x000000,
    0xAAAAAA, 0x000000, 0x000000, 0x000000, 0x55FFFF, 0x000000, 0xFF5555, 0x000000, 0xFFFFFF, 0x000000,
};

void cga_draw_graphics_line(CgaDevice* cga, uint32_t line)
{
    const uint8_t* bytes = cga->vram + (line & 1) * CGA_GRAPHICS_BANK_BYTES + (line >> 1) * CGA_GRAPHICS_LINE_BYTES;
    const uint8_t select = cga->color_select;
    if (cga->mode & CGA_MODE_HIRES) {
        const uint32_t ink = cga_palette[select & CGA_COLOR_INDEX];
        const uint32_t paper = cga_palette[0];
        uint32_t* out = cga->pixels + line * CGA_WIDE_PIXELS;
        for (uint32_t i = 0; i < CGA_GRAPHICS_LINE_BYTES; ++i) {
            const uint8_t bits = bytes[i];
            for (uint32_t column = 0; column < 8; ++column) {
                *out++ = (bits & (0x80u >> column)) ? ink : paper;
            }
        }
        return;
    }
    uint32_t base = (select & CGA_COLOR_BRIGHT) ? kBrightPalette : 0;
    // Burst-off takes precedence, so the palette bit has no effect while it is set.
    if (cga->mode & CGA_MODE_BURST_OFF) {
        base += kBurstOffPalette;
    } else if (select & CGA_COLOR_PALETTE1) {
        // Moves entries 2, 4, 6 to 3, 5, 7, or 10, 12, 14 to 11, 13, 15 when bright.
        base += 1;
    }
    // Pixel value 0 takes the selected background colour, which the palette and bright bits do not
    // alter.
    const uint32_t colors[4] = {cga_palette[select & CGA_COLOR_INDEX], cga_palette[base + 2], cga_palette[base + 4],
                                cga_palette[base + 6]};
    uint32_t* out = cga->pixels + line * CGA_NARROW_PIXELS;
    for (uint32_t i = 0; i < CGA_GRAPHICS_LINE_BYTES; ++i) {
        const uint8_t bits = bytes[i];
        *out++ = colors[bits >> 6];
        *out++ = colors[(bits >> 4) & 3];
        *out++ = colors[(bits >> 2) & 3];
        *out++ = colors[bits & 3];
    }
}

void cga_draw_text(CgaDevice* cga)
{
    const bool wide = (cga->mode & CGA_MODE_80_COLUMNS) != 0;
    const uint32_t columns = wide ? 80 : 40;
    const uint32_t stride = wide ? CGA_WIDE_PIXELS : CGA_NARROW_PIXELS;
    const uint32_t cells = columns * CGA_TEXT_ROWS;
    // The start address counts cells; each cell is a character byte and an attribute byte.
    const uint32_t start =
        ((cga->crtc[CGA_CRTC_START_HIGH] << 8) | cga->crtc[CGA_CRTC_START_LOW]) & CGA_CRTC_ADDRESS_MASK;

    if (!cga->text_cache_valid) {
        for (uint32_t& look : cga->text_cache) {
            look = CGA_CELL_UNDRAWN;
        }
        cga->cursor_cell_drawn = -1;
        cga->text_cache_valid = true;
    }

    // The 6845 shows the cursor where its cell address meets the cursor register.
    int32_t cursor_cell = -1;
    if (cga->blink_phase && cga->cursor_visible) {
        // The masked subtraction follows the address wrap: start 0x3FF0 and cursor 0x0005 give
        // cell 21. A cursor before the start becomes a large offset and fails the range test.
        const uint32_t offset = (cga->cursor_address - start) & CGA_CRTC_ADDRESS_MASK;
        if (offset < cells) {
            cursor_cell = static_cast<int32_t>(offset);
        }
    }
    // Forces the old cursor's cell to be redrawn, which erases the cursor. This must precede the
    // cell loop, as the cache records only the character's look.
    if (cga->cursor_cell_drawn >= 0) {
        cga->text_cache[cga->cursor_cell_drawn] = CGA_CELL_UNDRAWN;
    }
    if (cursor_cell >= 0) {
        // The cell under the new cursor is redrawn too, so that rows from an earlier cursor shape
        // do not remain.
        cga->text_cache[cursor_cell] = CGA_CELL_UNDRAWN;
    }

    for (uint32_t i = 0; i < cells; ++i) {
        // Doubling before masking keeps the offset even, so the attribute at offset + 1 stays
        // inside video memory even when the screen wraps past its end.
        const uint32_t offset = ((start + i) * 2) & CGA_VRAM_MASK;
        const uint8_t glyph = cga->vram[offset];
        const CellColors colors = cell_colors(cga->vram[offset + 1], cga->mode, cga->blink_phase);
        // A look fits in 16 bits, so it can never equal CGA_CELL_UNDRAWN.
        const uint32_t look = glyph | (colors.foreground << 8) | (colors.background << 12);
        if (cga->text_cache[i] == look) {
            continue;
        }
        cga->text_cache[i] = look;
        draw_cell(cga->pixels, stride, (i % columns) * CGA_CELL_PIXELS, (i / columns) * CGA_CELL_PIXELS, glyph, colors,
                  0xFF);
    }

    // Drawn after the loop, since the loop has just repainted this cell and would otherwise cover
    // the cursor.
    if (cursor_cell >= 0) {
        const uint32_t cell = static_cast<uint32_t>(cursor_cell);
        const uint8_t attribute = cga->vram[(((start + cell) * 2) & CGA_VRAM_MASK) + 1];
        const CellColors colors{kCursorForeground, static_cast<uint8_t>((attribute & kAttrBackground) >> 4)};
        draw_cell(cga->pixels, stride, (cell % columns) * CGA_CELL_PIXELS, (cell / columns) * CGA_CELL_PIXELS,
                  CGA_GLYPH_BLOCK, colors, cursor_row_mask(cga->cursor_start_row, cga->cursor_end_row));
    }
    // Kept for the next draw to erase; -1 means that no cursor is on the screen.
    cga->cursor_cell_drawn = cursor_cell;
}
