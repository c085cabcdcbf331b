#!/usr/bin/env python3
"""Reads the main window's emulated screen from a screenshot of the whole display.

    window_screen.py SHOT.png X Y WIDTH HEIGHT prompt   exit 0 when the DOS prompt is the last text
    window_screen.py SHOT.png X Y WIDTH HEIGHT check    exit 0 when the window is lit and shows text
    window_screen.py SHOT.png X Y WIDTH HEIGHT rows:N   exit 0 when at least N text rows show
    window_screen.py SHOT.png X Y WIDTH HEIGHT cleared  exit 0 when the prompt stands alone on
                                                        the top row or the one below it (after CLS)
    window_screen.py SHOT.png X Y WIDTH HEIGHT viewport prints the emulated screen's LEFT TOP
                                                        WIDTH HEIGHT on the display

X, Y, WIDTH and HEIGHT are the window on the display; Wine draws the menu bar inside it,
so the client area starts below the light rows at its top. The viewport follows
the window's layout: the 1504 x 1046 artwork scaled to fit and centred, the screen area
(400, 138)-(968, 564) narrowed to 4:3 from its top-left corner. Text is green phosphor on
dark glass: a pixel is lit when its green is high and well above its red.
"""
import subprocess
import sys


def load(path):
    data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    # P6\n<w> <h>\n255\n<bytes>
    parts = data.split(b"\n", 3)
    width, height = (int(v) for v in parts[1].split())
    return width, height, parts[3]


def viewport(width, height):
    scale = max(min(width / 1504.0, height / 1046.0), 0.01)
    off_x = (width - 1504 * scale) * 0.5
    off_y = (height - 1046 * scale) * 0.5
    rnd = lambda v: int(v + 0.5) if v >= 0 else -int(-v + 0.5)
    left, top = rnd(400 * scale + off_x), rnd(138 * scale + off_y)
    right, bottom = rnd(968 * scale + off_x), rnd(564 * scale + off_y)
    k = min((bottom - top) // 3, (right - left) // 4)
    return left, top, 4 * k, 3 * k


def main():
    path, x, y, w, h, mode = sys.argv[1], *(int(v) for v in sys.argv[2:6]), sys.argv[6]
    shot_w, _, pixels = load(path)

    def rgb(px, py):
        at = (py * shot_w + px) * 3
        return pixels[at], pixels[at + 1], pixels[at + 2]

    menu = 0
    while menu < h // 4 and sum(sum(rgb(px, y + menu)) for px in range(x, x + w, 4)) > 3 * 200 * len(range(x, x + w, 4)):
        menu += 1
    y, h = y + menu, h - menu
    vl, vt, vw, vh = viewport(w, h)
    vl, vt = vl + x, vt + y
    if mode == "viewport":
        print(vl, vt, vw, vh)
        return 0

    rows, cols = 25, 80
    lit_rows = []
    for row in range(rows):
        lit_cols = set()
        # A pixel in from each edge: the phosphor glow spills into the next row.
        for py in range(vt + row * vh // rows + 1, vt + (row + 1) * vh // rows - 1):
            for px in range(vl, vl + vw, 2):
                r, g, b = rgb(px, py)
                if g > 110 and g > r + 60:
                    lit_cols.add((px - vl) * cols // vw)
        lit_rows.append(lit_cols)
    text_rows = [i for i, c in enumerate(lit_rows) if c]

    if mode.startswith("rows:"):
        return 0 if len(text_rows) >= int(mode[5:]) else 1

    def is_prompt(cells):
        # "C:\>" and the cursor: four or five cells at the start of the line.
        return min(cells) == 0 and 3 <= max(cells) <= 5

    if mode == "prompt":
        return 0 if text_rows and is_prompt(lit_rows[text_rows[-1]]) else 1

    if mode == "cleared":
        # The prompt may straddle two rows' bands when the shell starts a new line first.
        cells = set().union(*(lit_rows[r] for r in text_rows))
        near_top = bool(text_rows) and text_rows[0] <= 1 and text_rows[-1] - text_rows[0] <= 1
        return 0 if near_top and is_prompt(cells) else 1

    window_light = sum(sum(rgb(px, py)) for py in range(y, y + h, 16) for px in range(x, x + w, 16))
    samples = len(range(y, y + h, 16)) * len(range(x, x + w, 16))
    mean = window_light / (3 * samples)
    print(f"window {w}x{h} at {x},{y}: mean level {mean:.0f}; viewport {vw}x{vh} at {vl},{vt}; "
          f"text rows {text_rows}")
    if mean < 20:
        print("the window is black")
        return 1
    if not text_rows:
        print("no text on the emulated screen")
        return 1
    return 0


sys.exit(main())
