// Colour graphics adapter: ports, video memory and raster timing.
//
// The raster runs on emulated time in ticks of 16 us, four to a line, 256 lines to a
// frame. It is not stepped tick by tick: its position is worked out from the clocks the
// scan timer has accumulated whenever a port access needs it, and the scan timer is
// armed to fire only where the picture changes: at the end of a graphics line whose
// video memory or colours changed since it was last converted, and at the end of every
// frame (where a changed text screen is drawn). The frame buffer therefore holds, after
// every processor step, exactly what converting every line as the raster passes it
// would leave there.
#include "pc/cga.h"

#include "pc/cga_render.h"
#include "pc/memory.h"

namespace {

constexpr uint32_t kMirrorCopies = (CGA_MEM_LAST - CGA_MEM_FIRST + 1) / CGA_VRAM_BYTES;
constexpr uint8_t kResetMode = CGA_MODE_80_COLUMNS;
constexpr uint8_t kResetColorSelect = CGA_COLOR_PALETTE1;
constexpr uint8_t kResetCursorStartRow = 6;
constexpr uint8_t kResetCursorEndRow = 7;
constexpr uint32_t kFrameHeight = CGA_VISIBLE_LINES;
constexpr uint32_t kGraphicsRows = CGA_VISIBLE_LINES / 2;  // rows per interleaved bank

CgaDevice* as_cga(Device* device)
{
    return static_cast<CgaDevice*>(device);
}

bool draws_graphics(const CgaDevice* cga)
{
    return cga->pixels != nullptr && (cga->mode & CGA_MODE_GRAPHICS) != 0;
}

uint32_t raster_position(const CgaDevice* cga)
{
    return cga->line * CGA_TICKS_PER_LINE + cga->tick;
}

// The status bits as the tick at position (ticks into the frame) leaves them.
uint8_t status_during(uint32_t position)
{
    const uint32_t line = position / CGA_TICKS_PER_LINE;
    const uint32_t tick = position % CGA_TICKS_PER_LINE;
    uint8_t status = CGA_STATUS_LIGHT_PEN;
    if (tick == CGA_TICKS_PER_LINE - 1) {
        status |= CGA_STATUS_DISPLAY_INACTIVE;
    }
    if (line >= CGA_VRETRACE_FIRST_LINE) {
        status |= CGA_STATUS_VRETRACE;
    }
    return status;
}

void end_of_line(CgaDevice* cga)
{
    const uint32_t line = cga->line;
    if (line >= CGA_VISIBLE_LINES || !cga->line_changed[line] || !draws_graphics(cga)) {
        return;
    }
    cga->line_changed[line] = false;
    cga_draw_graphics_line(cga, line);
    cga->text_cache_valid = false;
    cga->dirty = true;
}

void end_of_frame(CgaDevice* cga)
{
    if (cga->pixels == nullptr || !cga->dirty || (cga->mode & CGA_MODE_GRAPHICS)) {
        return;
    }
    cga->dirty = false;
    cga_draw_text(cga);
}

// Moves the raster on by count ticks, doing what each line end and frame end does.
void run_ticks(CgaDevice* cga, uint32_t count)
{
    if (count == 0) {
        return;
    }
    for (;;) {
        const uint32_t left_in_line = CGA_TICKS_PER_LINE - cga->tick;
        if (count < left_in_line) {
            cga->tick += count;
            break;
        }
        count -= left_in_line;
        end_of_line(cga);
        cga->tick = 0;
        if (++cga->line == CGA_LINES_PER_FRAME) {
            end_of_frame(cga);
            cga->line = 0;
        }
        if (count == 0) {
            break;
        }
    }
    cga->status = status_during((raster_position(cga) + CGA_TICKS_PER_FRAME - 1) % CGA_TICKS_PER_FRAME);
}

// Brings the raster up to the clocks run so far.
void sync_raster(CgaDevice* cga)
{
    const uint32_t available = bus_timer_accumulated(cga->scan_timer) / cga->tick_clocks;
    if (available > cga->ticks_done) {
        run_ticks(cga, available - cga->ticks_done);
        cga->ticks_done = available;
    }
}

// Ticks from the raster's position to the next moment something must be drawn.
uint32_t ticks_to_next_event(const CgaDevice* cga)
{
    const uint32_t position = raster_position(cga);
    if (draws_graphics(cga)) {
        for (uint32_t line = cga->line; line < CGA_VISIBLE_LINES; ++line) {
            if (cga->line_changed[line]) {
                return (line + 1) * CGA_TICKS_PER_LINE - position;
            }
        }
    }
    return CGA_TICKS_PER_FRAME - position;
}

void arm_scan_timer(CgaDevice* cga)
{
    cga->ticks_to_event = cga->ticks_done + ticks_to_next_event(cga);
    bus_set_timer_clocks(cga->scan_timer, cga->ticks_to_event * cga->tick_clocks);
}

// After a change that may need drawing before the armed event (the raster is in sync).
void rearm_if_sooner(CgaDevice* cga)
{
    if (cga->ticks_done + ticks_to_next_event(cga) < cga->ticks_to_event) {
        arm_scan_timer(cga);
    }
}

void scan_timer_fired(CgaDevice* cga)
{
    // The timer fired because its clocks reached the event; a long step may have taken
    // the raster further, and it catches up at once rather than one event per step.
    sync_raster(cga);
    // The bus takes the fired threshold off the accumulated clocks.
    cga->ticks_done -= cga->ticks_done < cga->ticks_to_event ? cga->ticks_done : cga->ticks_to_event;
    arm_scan_timer(cga);
}

// Every graphics line must be converted again (mode or colours changed).
void all_lines_changed(CgaDevice* cga)
{
    for (bool& changed : cga->line_changed) {
        changed = true;
    }
    rearm_if_sooner(cga);
}

void set_frame_size(CgaDevice* cga)
{
    const bool graphics = (cga->mode & CGA_MODE_GRAPHICS) != 0;
    const bool wide = graphics ? (cga->mode & CGA_MODE_HIRES) != 0 : (cga->mode & CGA_MODE_80_COLUMNS) != 0;
    if (cga->set_size) {
        cga->set_size(wide ? CGA_WIDE_PIXELS : CGA_NARROW_PIXELS, kFrameHeight);
    }
}

void write_crtc(CgaDevice* cga, uint8_t value)
{
    const uint8_t index = cga->crtc_index;
    if (index >= CGA_CRTC_REGISTERS) {
        return;
    }
    cga->crtc[index] = value;
    switch (index) {
    case CGA_CRTC_CURSOR_START:
        cga->cursor_start_row = value & CGA_CURSOR_ROW_MASK;
        cga->cursor_visible = (value & CGA_CURSOR_HIDDEN_BITS) == 0;
        break;
    case CGA_CRTC_CURSOR_END:
        cga->cursor_end_row = value;
        break;
    case CGA_CRTC_CURSOR_HIGH:
        cga->cursor_address = static_cast<uint16_t>((cga->cursor_address & 0x00FF) | (value << 8));
        break;
    case CGA_CRTC_CURSOR_LOW:
        cga->cursor_address = static_cast<uint16_t>((cga->cursor_address & 0xFF00) | value);
        break;
    default:
        break;  // the start address is read from the registers when drawing
    }
}

bool cga_init(Device* device)
{
    CgaDevice* cga = as_cga(device);
    if (cga->pixels && cga->set_size) {
        cga->set_size(CGA_WIDE_PIXELS, kFrameHeight);
    }
    // Reads go straight to video memory in every copy; writes come here to mark changes.
    for (uint32_t copy = 0; copy < kMirrorCopies; ++copy) {
        const uint32_t first = CGA_MEM_FIRST + copy * CGA_VRAM_BYTES;
        bus_map_mem_direct(device, first, first + CGA_VRAM_BYTES - 1, cga->vram, nullptr);
    }
    bus_map_io(device, CGA_PORT_FIRST, CGA_PORT_LAST);
    bus_add_timer(device, CGA_BLINK_US);
    cga->scan_timer = bus_add_timer(device, CGA_SCAN_TICK_US);
    // The same truncation the bus applies to a period in microseconds.
    const double tick_seconds = static_cast<double>(CGA_SCAN_TICK_US) / 1000000.0;
    const auto clocks = static_cast<uint32_t>(tick_seconds * static_cast<double>(bus_clock_hz()));
    cga->tick_clocks = clocks > 0 ? clocks : 1;
    cga->ticks_done = 0;
    cga->text_cache_valid = false;
    arm_scan_timer(cga);
    return true;
}

bool cga_reset(Device* device)
{
    CgaDevice* cga = as_cga(device);
    sync_raster(cga);
    cga->cursor_visible = true;
    cga->cursor_start_row = kResetCursorStartRow;
    cga->cursor_end_row = kResetCursorEndRow;
    cga->cursor_address = 0;
    cga->mode = kResetMode;
    cga->color_select = kResetColorSelect;
    cga->status = 0;
    cga->dirty = true;
    cga->text_cache_valid = false;
    all_lines_changed(cga);
    return true;
}

uint8_t cga_mem_read(Device* device, uint32_t address)
{
    return as_cga(device)->vram[address & CGA_VRAM_MASK];
}

void cga_mem_write(Device* device, uint32_t address, uint8_t value)
{
    CgaDevice* cga = as_cga(device);
    const uint32_t offset = address & CGA_VRAM_MASK;
    const uint32_t row = (offset % CGA_GRAPHICS_BANK_BYTES) / CGA_GRAPHICS_LINE_BYTES;
    const uint32_t line = row * 2 + offset / CGA_GRAPHICS_BANK_BYTES;
    // The bytes past line 199 of each bank are never shown in graphics.
    const bool newly_changed = row < kGraphicsRows && !cga->line_changed[line];
    if (newly_changed && draws_graphics(cga)) {
        sync_raster(cga);  // lines already passed keep the bytes they were drawn from
    }
    cga->vram[offset] = value;
    cga->dirty = true;
    if (newly_changed) {
        cga->line_changed[line] = true;
        if (draws_graphics(cga)) {
            rearm_if_sooner(cga);
        }
    }
}

uint8_t cga_io_read(Device* device, uint16_t port)
{
    CgaDevice* cga = as_cga(device);
    if (port <= CGA_PORT_CRTC_DATA_LAST) {
        if ((port & 1) == 0) {
            return cga->crtc_index;
        }
        return cga->crtc_index < CGA_CRTC_REGISTERS ? cga->crtc[cga->crtc_index] : 0;
    }
    switch (port) {
    case CGA_PORT_MODE:
        return cga->mode;
    case CGA_PORT_COLOR:
        return cga->color_select;
    case CGA_PORT_STATUS:
        sync_raster(cga);
        return cga->status;
    default:
        return 0xFF;
    }
}

void cga_io_write(Device* device, uint16_t port, uint8_t value)
{
    CgaDevice* cga = as_cga(device);
    sync_raster(cga);
    cga->dirty = true;
    if (port <= CGA_PORT_CRTC_DATA_LAST) {
        if ((port & 1) == 0) {
            cga->crtc_index = value;
        } else {
            write_crtc(cga, value);
        }
        return;
    }
    switch (port) {
    case CGA_PORT_MODE:
        cga->mode = value;
        set_frame_size(cga);
        cga->text_cache_valid = false;  // columns and stride may have changed
        all_lines_changed(cga);
        break;
    case CGA_PORT_COLOR:
        cga->color_select = value;
        all_lines_changed(cga);
        break;
    default:
        break;
    }
}

void cga_timer(Device* device, int32_t timer_index, uint32_t)
{
    CgaDevice* cga = as_cga(device);
    if (timer_index == cga->scan_timer) {
        scan_timer_fired(cga);
        return;
    }
    cga->blink_phase = !cga->blink_phase;
    cga->dirty = true;
}

const DeviceOps kCgaOps = {
    .init = cga_init,
    .reset = cga_reset,
    .mem_read = cga_mem_read,
    .mem_write = cga_mem_write,
    .io_read = cga_io_read,
    .io_write = cga_io_write,
    .timer = cga_timer,
};

}  // namespace

CgaDevice* cga_create(const HostDisplay* display)
{
    CgaDevice* cga = bus_new<CgaDevice>();
    if (display && display->pixels) {
        cga->pixels = display->pixels;
        cga->set_size = display->set_size;
    }
    cga->flags = DeviceClass::Video;
    cga->ops = &kCgaOps;
    memory_fill_pattern(cga->vram, CGA_VRAM_BYTES, CGA_VRAM_FILL_SEED);
    return cga;
}
