// Colour graphics adapter: 16 KB of video memory at 0xB8000 (repeated up to 0xC7FFF), the
// 6845 CRT controller's register file, the mode, colour-select and status registers at
// 0x3D0-0x3DF, and a renderer into the host's 32-bit frame buffer.
//
// Emulated: 40- and 80-column text (blinking or bright backgrounds, cursor shape and
// position, display start address), 320 x 200 four-colour graphics with both palettes,
// their bright forms and the burst-off palette, 640 x 200 two-colour graphics, and the
// status register's display-inactive and vertical-retrace bits over a fixed raster of
// 256 lines of four 16 us ticks.
// Not emulated: the 6845's timing registers (R0-R9 are stored but the raster is fixed),
// light pen, composite artefact colour, snow, the video-enable bit, a display start
// address in graphics modes, and the character generator's second (thin) font.
#pragma once

#include "pc/bus.h"

#include <cstdint>

constexpr uint32_t CGA_VRAM_BYTES = 16384;
constexpr uint32_t CGA_VRAM_MASK = CGA_VRAM_BYTES - 1;
constexpr uint32_t CGA_MEM_FIRST = 0xB8000;
constexpr uint32_t CGA_MEM_LAST = 0xC7FFF;  // the 16 KB repeat four times
constexpr uint16_t CGA_PORT_FIRST = 0x3D0;
constexpr uint16_t CGA_PORT_LAST = 0x3DF;
constexpr uint16_t CGA_PORT_CRTC_DATA_LAST = 0x3D7;  // 0x3D0-0x3D7: index (even), data (odd)
constexpr uint16_t CGA_PORT_MODE = 0x3D8;
constexpr uint16_t CGA_PORT_COLOR = 0x3D9;
constexpr uint16_t CGA_PORT_STATUS = 0x3DA;

// Mode control register (0x3D8).
constexpr uint8_t CGA_MODE_80_COLUMNS = 0x01;
constexpr uint8_t CGA_MODE_GRAPHICS = 0x02;
constexpr uint8_t CGA_MODE_BURST_OFF = 0x04;  // 320 x 200: the cyan/red/white palette
constexpr uint8_t CGA_MODE_ENABLE = 0x08;     // stored, no effect
constexpr uint8_t CGA_MODE_HIRES = 0x10;      // 640 x 200 graphics
constexpr uint8_t CGA_MODE_BLINK = 0x20;      // attribute bit 7 blinks instead of brightening

// Colour-select register (0x3D9).
constexpr uint8_t CGA_COLOR_INDEX = 0x0F;  // background (320 x 200) or foreground (640 x 200)
constexpr uint8_t CGA_COLOR_BRIGHT = 0x10;
constexpr uint8_t CGA_COLOR_PALETTE1 = 0x20;

// Status register (0x3DA).
constexpr uint8_t CGA_STATUS_DISPLAY_INACTIVE = 0x01;
constexpr uint8_t CGA_STATUS_LIGHT_PEN = 0x06;  // trigger and switch lines, read as set
constexpr uint8_t CGA_STATUS_VRETRACE = 0x08;

// CRT controller registers used by the adapter.
constexpr uint8_t CGA_CRTC_REGISTERS = 18;
constexpr uint8_t CGA_CRTC_CURSOR_START = 10;
constexpr uint8_t CGA_CRTC_CURSOR_END = 11;
constexpr uint8_t CGA_CRTC_START_HIGH = 12;
constexpr uint8_t CGA_CRTC_START_LOW = 13;
constexpr uint8_t CGA_CRTC_CURSOR_HIGH = 14;
constexpr uint8_t CGA_CRTC_CURSOR_LOW = 15;
constexpr uint8_t CGA_CURSOR_ROW_MASK = 0x1F;
constexpr uint8_t CGA_CURSOR_HIDDEN_BITS = 0x38;    // any set: no cursor
constexpr uint16_t CGA_CRTC_ADDRESS_MASK = 0x3FFF;  // the 6845 counts 14-bit cell addresses

// Raster: 256 lines of four ticks, lines 0-199 visible, vertical retrace on 224-255.
constexpr uint32_t CGA_SCAN_TICK_US = 16;
constexpr uint32_t CGA_BLINK_US = 333333;
constexpr uint32_t CGA_TICKS_PER_LINE = 4;
constexpr uint32_t CGA_LINES_PER_FRAME = 256;
constexpr uint32_t CGA_TICKS_PER_FRAME = CGA_TICKS_PER_LINE * CGA_LINES_PER_FRAME;
constexpr uint32_t CGA_VISIBLE_LINES = 200;
constexpr uint32_t CGA_VRETRACE_FIRST_LINE = 224;

// Picture: 640 or 320 pixels by 200 lines; text is 25 rows of 8 x 8 cells.
constexpr uint32_t CGA_WIDE_PIXELS = 640;
constexpr uint32_t CGA_NARROW_PIXELS = 320;
constexpr uint32_t CGA_TEXT_ROWS = 25;
constexpr uint32_t CGA_CELL_PIXELS = 8;
constexpr uint32_t CGA_MAX_TEXT_CELLS = 80 * CGA_TEXT_ROWS;
constexpr uint32_t CGA_GRAPHICS_BANK_BYTES = 8192;  // even lines, then odd lines
constexpr uint32_t CGA_GRAPHICS_LINE_BYTES = 80;

constexpr uint32_t CGA_VRAM_FILL_SEED = 0x12345678;

// The host's picture: a 32-bit 0x00RRGGBB frame buffer of at least 640 x 200 pixels
// (stride = picture width) and the function told the picture's size.
struct HostDisplay {
    uint32_t* pixels = nullptr;
    void (*set_size)(uint32_t width, uint32_t height) = nullptr;
};

struct CgaDevice : Device {
    uint8_t vram[CGA_VRAM_BYTES] = {};
    bool dirty = false;  // the text screen must be drawn again
    uint32_t* pixels = nullptr;
    void (*set_size)(uint32_t width, uint32_t height) = nullptr;
    bool blink_phase = false;  // true: cursor shown, blinking characters hidden
    bool cursor_visible = false;
    uint8_t cursor_start_row = 0;
    uint8_t cursor_end_row = 0;
    uint16_t cursor_address = 0;  // absolute cell address (R14:R15)
    int32_t scan_timer = -1;      // the other timer is the blink timer
    uint32_t line = 0;            // raster line 0-255
    uint32_t tick = 0;            // tick 0-3 within the line
    uint8_t mode = 0;
    uint8_t color_select = 0;
    uint8_t status = 0;
    uint8_t crtc_index = 0;
    uint8_t crtc[CGA_CRTC_REGISTERS] = {};

    // The raster is not stepped every tick: its position follows from the clocks the
    // scan timer has accumulated, and the timer only fires when something must be drawn
    // (the end of a changed graphics line, the end of the frame).
    uint32_t tick_clocks = 0;                   // processor clocks per raster tick
    uint32_t ticks_done = 0;                    // ticks run since the scan timer last fired
    uint32_t ticks_to_event = 0;                // ticks from its last firing to its next
    bool line_changed[CGA_VISIBLE_LINES] = {};  // graphics lines to convert on the next pass

    // Text cells as last drawn (glyph | foreground << 8 | background << 12), so that a
    // redraw only touches cells whose look changed; CGA_CELL_UNDRAWN forces a cell.
    bool text_cache_valid = false;
    uint32_t text_cache[CGA_MAX_TEXT_CELLS] = {};
    int32_t cursor_cell_drawn = -1;
};

constexpr uint32_t CGA_CELL_UNDRAWN = 0xFFFFFFFF;

// The adapter from the bus arena, class Video, its video memory filled with the
// power-on pattern, drawing into the display (copied; null or without pixels: it
// draws nothing). Register it as "cga".
CgaDevice* cga_create(const HostDisplay* display);
