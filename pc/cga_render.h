// Renderer of the colour adapter: the text screen and graphics lines, from video memory
// and registers into the host frame buffer (32-bit 0x00RRGGBB, stride = picture width).
#pragma once

#include "pc/cga.h"

#include <cstdint>

// The sixteen RGBI colours, then the 320 x 200 burst-off colours at 18, 20, 22 and their
// bright forms at 26, 28, 30; other entries black.
constexpr uint32_t CGA_PALETTE_ENTRIES = 32;
extern const uint32_t cga_palette[CGA_PALETTE_ENTRIES];

// Converts graphics line 0-199 into frame row line (320 or 640 pixels by mode bit 4).
void cga_draw_graphics_line(CgaDevice* cga, uint32_t line);

// Draws the text screen (40 or 80 columns by mode bit 0, 25 rows) and the cursor.
// Cells whose glyph and colours match the previous draw are skipped while
// text_cache_valid holds; clear it whenever anything else writes the frame.
void cga_draw_text(CgaDevice* cga);
