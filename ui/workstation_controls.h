// What the artwork's controls do: the command of a click on a hotspot, the knobs turned
// by the mouse wheel or stepped by the menu, and the drop target under a dragged file.
#pragma once

#include "ui/artwork_layout.h"

#include <cstdint>

// The command a hotspot click runs: power switch 101, hard disk 112, brightness knob
// 114, contrast knob 115, A: bay 119, B: bay 120; 0 for none.
int32_t hotspotCommand(Hotspot hotspot);
// A left click not taken by the DOS mouse: nothing inside the screen viewport, else the
// command of the hotspot under the point (0 for none).
int32_t clickCommand(const ArtworkLayout& layout, int32_t x, int32_t y);

enum class Knob { None, Brightness, Contrast };
Knob knobAt(const ArtworkLayout& layout, int32_t x, int32_t y);
// One wheel notch: +5 for a positive delta, else -5, kept within 50 and the maximum.
int32_t knobAfterWheel(int32_t value, int32_t wheelDelta, int32_t maximum);
// The menu's "next level": 50, 75, 100, 125 (, 150) and back to 50. A value between the
// levels (from the wheel or the Settings dialog) goes to the next level above it.
int32_t nextKnobLevel(int32_t value, int32_t maximum);

enum class DropZone : int32_t {
    None = -2,
    Screen = -1,
    DriveA = 0,
    DriveB = 1,
    DriveC = 2,
};
// The A: and B: bays and the hard disk are drive targets; everything else is the screen.
DropZone dropZoneAt(const ArtworkLayout& layout, int32_t x, int32_t y);
