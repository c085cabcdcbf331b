// The picture and the text screen of v86's VGA, headless. Graphics modes come from
// the adapter's own renderer (its layers composed here); text modes are drawn here
// from video memory with the font in plane 2, eight pixels per cell. Pictures larger
// than 640 x 480 are scaled down to fit.

export const MAX_WIDTH = 640;
export const MAX_HEIGHT = 480;
const TEXT_ROWS = 25;
const TEXT_COLUMNS = 80;
const CURSOR_BLINK_MS = 266;
// In a text state's numbers: the cursor's address, start and end lines, then the blink phase.
const CURSOR_NUMBERS_AT = 7;
const BLINK_NUMBER_AT = 10;

// ImageData for v86's graphics renderer in Node.
export function installImageData() {
    if (globalThis.ImageData) return;
    globalThis.ImageData = class ImageData {
        constructor(data, width, height) {
            this.data = data;
            this.width = width;
            this.height = height;
        }
    };
}

function view(array) { return Buffer.from(array.buffer, array.byteOffset, array.byteLength); }

function sameParts(a, b) {
    for (let i = 0; i < a.length; i++) if (!a[i].equals(b[i])) return false;
    return true;
}

function rgbaToPixel(v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF); }

export class Display {
    constructor() {
        this.width = 0;
        this.height = 0;
        this.pixels = new Uint32Array(0);
        this.lastTextState = null;
        this.textNumbers = new Int32Array(11);
        this.textViews = new Array(5);
        this.keptViews = new Array(5);
        this.work = null;
    }

    // Renders the current picture into this.pixels; false when the picture is known to
    // be the one rendered last time.
    render(vga, nowMs) {
        vga.screen_fill_buffer();   // also what moves the vertical-retrace bit
        if (vga.graphical_mode) {
            this.renderGraphics(vga);
            return true;
        }
        return this.renderText(vga, nowMs);
    }

    // A picture-sized work area, kept from one frame to the next.
    scratch(length) {
        if (!this.work || this.work.length !== length) this.work = new Uint32Array(length);
        return this.work;
    }

    resize(width, height) {
        if (width !== this.width || height !== this.height) {
            this.width = width;
            this.height = height;
            this.pixels = new Uint32Array(width * height);
        }
    }

    renderGraphics(vga) {
        this.lastTextState = null;
        const w = vga.screen_width;
        const h = vga.screen_height;
        if (!w || !h || !vga.image_data || !vga.image_data.data.byteLength) {
            this.resize(MAX_WIDTH, 400);
            this.pixels.fill(0);
            return;
        }
        const full = this.scratch(w * h).fill(0);
        const layers = vga.svga_enabled
            ? [{ image_data: vga.image_data, screen_x: 0, screen_y: 0, buffer_x: 0, buffer_y: 0, buffer_width: w, buffer_height: h }]
            : vga.layers;
        for (const layer of layers) {
            const img = layer.image_data;
            const src = new Uint32Array(img.data.buffer, img.data.byteOffset, img.width * img.height);
            for (let y = 0; y < layer.buffer_height; y++) {
                const sy = layer.buffer_y + y;
                const dy = layer.screen_y + y;
                if (sy < 0 || sy >= img.height || dy < 0 || dy >= h) continue;
                for (let x = 0; x < layer.buffer_width; x++) {
                    const sx = layer.buffer_x + x;
                    const dx = layer.screen_x + x;
                    if (sx < 0 || sx >= img.width || dx < 0 || dx >= w) continue;
                    full[dy * w + dx] = rgbaToPixel(src[sy * img.width + sx]);
                }
            }
        }
        this.fitInto(full, w, h);
    }

    // Copies a w x h picture, scaled down by nearest neighbour when it is too large.
    fitInto(full, w, h) {
        const scale = Math.max(1, w / MAX_WIDTH, h / MAX_HEIGHT);
        const ow = Math.min(MAX_WIDTH, Math.floor(w / scale));
        const oh = Math.min(MAX_HEIGHT, Math.floor(h / scale));
        this.resize(ow, oh);
        if (scale === 1) {
            this.pixels.set(full);
            return;
        }
        for (let y = 0; y < oh; y++) {
            const sy = Math.floor(y * scale);
            for (let x = 0; x < ow; x++) this.pixels[y * ow + x] = full[sy * w + Math.floor(x * scale)];
        }
    }

    // Everything a text picture depends on, as views of the adapter's memory (not copies);
    // the picture is redrawn only when it changes. The views are kept from call to call.
    textState(vga, blinkOn) {
        const rowBytes = 2 * Math.max(vga.max_cols, 2 * vga.offset_register);
        const start = (vga.start_address << 1) & 0x3FFFF;
        const end = Math.min(0x40000, start + rowBytes * vga.max_rows);
        const n = this.textNumbers;
        n[0] = vga.max_cols; n[1] = vga.max_rows; n[2] = vga.max_scan_line; n[3] = vga.start_address;
        n[4] = vga.offset_register; n[5] = vga.attribute_mode; n[6] = vga.dac_mask; n[7] = vga.cursor_address;
        n[8] = vga.cursor_scanline_start; n[9] = vga.cursor_scanline_end; n[10] = blinkOn ? 1 : 0;
        const state = this.textViews;
        state[0] = this.keptView(0, n, 0, n.length);
        state[1] = this.keptView(1, vga.vga_memory, start, end);
        state[2] = this.keptView(2, vga.dac_map, 0, vga.dac_map.length);
        state[3] = this.keptView(3, vga.vga256_palette, 0, 64);
        state[4] = this.keptView(4, vga.plane2, 0, 256 * 32);
        return state;
    }

    // A Buffer over array[start, end), made again only when the array or the range changes
    // (or its memory was detached).
    keptView(slot, array, start, end) {
        const kept = this.keptViews[slot];
        if (kept && kept.array === array && kept.start === start && kept.end === end && kept.view.length === kept.bytes) return kept.view;
        const made = { array, start, end, view: view(array.subarray(start, end)) };
        made.bytes = made.view.length;
        this.keptViews[slot] = made;
        return made.view;
    }

    // Returns false when nothing the text picture depends on changed since the last call.
    // When only characters, attributes, the cursor or the blink phase changed, only the
    // cells concerned are drawn again.
    renderText(vga, nowMs) {
        const blinkOn = Math.floor(nowMs / CURSOR_BLINK_MS) % 2 === 0;
        const state = this.textState(vga, blinkOn);
        const last = this.lastTextState;
        if (last && sameParts(state, last)) return false;
        const cols = Math.max(1, Math.min(vga.max_cols, MAX_WIDTH / 8));
        const rows = Math.max(1, vga.max_rows);
        const cellHeight = (vga.max_scan_line & 31) + 1;
        const w = cols * 8;
        const h = rows * cellHeight;
        const direct = w <= MAX_WIDTH && h <= MAX_HEIGHT;
        const rowBytes = 2 * Math.max(vga.max_cols, 2 * vga.offset_register);
        const cells = state[1];
        const inPlace = direct && last && this.width === w && this.height === h && cells.length === rowBytes * rows &&
            cells.length === last[1].length && [2, 3, 4].every((i) => state[i].equals(last[i])) &&
            state[0].subarray(0, 4 * CURSOR_NUMBERS_AT).equals(last[0].subarray(0, 4 * CURSOR_NUMBERS_AT));
        let target;
        if (direct) {
            this.resize(w, h);
            target = this.pixels;
        } else {
            target = this.scratch(w * h);
        }
        const blinkEnabled = (vga.attribute_mode & 8) !== 0;
        const draw = this.cellPainter(vga, target, w, cellHeight, blinkOn);
        if (inPlace) {
            const blinkFlipped = blinkEnabled && state[0].readInt32LE(4 * BLINK_NUMBER_AT) !== last[0].readInt32LE(4 * BLINK_NUMBER_AT);
            const oldCursor = this.cursorCell(vga, last[0].readInt32LE(4 * CURSOR_NUMBERS_AT), rows, cols);
            for (let row = 0; row < rows; row++) {
                for (let col = 0; col < cols; col++) {
                    const at = row * rowBytes + 2 * col;
                    if (cells[at] !== last[1][at] || cells[at + 1] !== last[1][at + 1] ||
                        (blinkFlipped && (cells[at + 1] & 0x80) !== 0) || (oldCursor && oldCursor.row === row && oldCursor.col === col)) {
                        draw(row, col, cells[at], cells[at + 1]);
                    }
                }
            }
        } else {
            let addr = vga.start_address << 1;
            const mem = vga.vga_memory;
            for (let row = 0; row < rows; row++, addr += rowBytes) {
                for (let col = 0; col < cols; col++) draw(row, col, mem[(addr + 2 * col) & 0x3FFFF], mem[(addr + 2 * col + 1) & 0x3FFFF]);
            }
        }
        this.lastTextState = state.map((part) => Buffer.from(part));
        this.drawCursor(vga, target, w, cols, rows, cellHeight, blinkOn);
        if (!direct) this.fitInto(target, w, h);
        return true;
    }

    // Draws one character cell into `target`, a picture `w` pixels wide.
    cellPainter(vga, target, w, cellHeight, blinkOn) {
        const font = vga.plane2;
        const palette = vga.vga256_palette;
        const blinkEnabled = (vga.attribute_mode & 8) !== 0;
        const bgMask = blinkEnabled ? 7 : 15;
        const colour = (index) => palette[vga.dac_mask & vga.dac_map[index]] & 0xFFFFFF;
        return (row, col, ch, attr) => {
            const fg = colour(attr & 15);
            const bg = colour((attr >> 4) & bgMask);
            const hidden = blinkEnabled && (attr & 0x80) !== 0 && !blinkOn;
            for (let line = 0; line < cellHeight; line++) {
                const bits = hidden ? 0 : font[ch * 32 + line];
                let o = (row * cellHeight + line) * w + col * 8;
                for (let bit = 7; bit >= 0; bit--) target[o++] = (bits >> bit) & 1 ? fg : bg;
            }
        };
    }

    // The row and column of the cursor at `address`; null when it is off the picture.
    cursorCell(vga, address, rows, cols) {
        const stride = Math.max(vga.max_cols, 2 * vga.offset_register);
        const offset = address - vga.start_address;
        if (offset < 0) return null;
        const row = Math.floor(offset / stride);
        const col = offset % stride;
        return row < rows && col < cols ? { row, col } : null;
    }

    drawCursor(vga, full, w, cols, rows, cellHeight, blinkOn) {
        const start = vga.cursor_scanline_start;
        if (!blinkOn || (start & 0x20) !== 0) return;
        const cell = this.cursorCell(vga, vga.cursor_address, rows, cols);
        if (!cell) return;
        const { row, col } = cell;
        const attr = vga.vga_memory[((vga.cursor_address << 1) | 1) & 0x3FFFF];
        const fg = vga.vga256_palette[vga.dac_mask & vga.dac_map[attr & 15]] & 0xFFFFFF;
        const last = Math.min(vga.cursor_scanline_end & 31, cellHeight - 1);
        for (let line = start & 31; line <= last; line++) {
            const o = (row * cellHeight + line) * w + col * 8;
            full.fill(fg, o, o + 8);
        }
    }
}

// The 80 x 25 text screen: 25 lines of 80 characters, each ending in a line feed;
// characters outside printable ASCII become blanks. Empty outside text modes.
export function textScreen(vga) {
    if (vga.graphical_mode) return null;
    const out = Buffer.alloc(TEXT_ROWS * (TEXT_COLUMNS + 1), 0x20);
    const rowOffset = Math.max(0, 2 * (2 * vga.offset_register - vga.max_cols));
    let addr = vga.start_address << 1;
    for (let row = 0; row < Math.min(TEXT_ROWS, vga.max_rows); row++) {
        for (let col = 0; col < vga.max_cols; col++, addr += 2) {
            if (col >= TEXT_COLUMNS) continue;
            const ch = vga.vga_memory[addr & 0x3FFFF];
            out[row * (TEXT_COLUMNS + 1) + col] = ch >= 0x20 && ch <= 0x7E ? ch : 0x20;
        }
        addr += rowOffset;
    }
    for (let row = 0; row < TEXT_ROWS; row++) out[row * (TEXT_COLUMNS + 1) + TEXT_COLUMNS] = 0x0A;
    return out;
}
