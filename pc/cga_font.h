// Character generator of the colour adapter: 256 glyphs of 8 x 8 pixels in code page 437
// order, one byte per row, row 0 on top, bit 7 the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t CGA_FONT_GLYPHS = 256;
constexpr uint32_t CGA_GLYPH_ROWS = 8;
constexpr uint8_t CGA_GLYPH_BLOCK = 0xDB;  // all rows lit: the cursor

extern const std::array<uint8_t, CGA_FONT_GLYPHS * CGA_GLYPH_ROWS> cga_font;
