/*
 * Maps points on the artwork to commands, knobs and drop targets, and works out new knob levels.
 * The point lookups all rest on the layout's hit test, and nothing is stored: callers pass in the
 * current value and get the new one back.
 */
#include "ui/workstation_controls.h"

#include "ui/display_settings.h"

#include <algorithm>

int32_t hotspotCommand(Hotspot hotspot)
{
    switch (hotspot) {
    case Hotspot::PowerSwitch:
        return 101;
    case Hotspot::HardDisk:
        return 112;
    case Hotspot::BrightnessKnob:
        return 114;
    case Hotspot::ContrastKnob:
        return 115;
    case Hotspot::DriveABay:
        return 119;
    case Hotspot::DriveBBay:
        return 120;
    case Hotspot::None:
        break;
    }
    return 0;
}

int32_t clickCommand(const ArtworkLayout& layout, int32_t x, int32_t y)
{
    // Checked before the hit test, so the viewport wins over any hotspot beneath it.
    if (layout.viewport().contains(x, y))
        return 0;
    return hotspotCommand(layout.hitTest(x, y));
}

Knob knobAt(const ArtworkLayout& layout, int32_t x, int32_t y)
{
    switch (layout.hitTest(x, y)) {
    case Hotspot::BrightnessKnob:
        return Knob::Brightness;
    case Hotspot::ContrastKnob:
        return Knob::Contrast;
    default:
        return Knob::None;
    }
}

namespace {
// Both knobs start at 50 percent.
constexpr int32_t kKnobMin = kBrightnessMin;
// The level functions take only a maximum from the caller, so both knobs must share this lower
// limit.
static_assert(kContrastMin == kKnobMin);
}  // namespace

int32_t knobAfterWheel(int32_t value, int32_t wheelDelta, int32_t maximum)
{
    // Only the sign of the delta counts, not its size; 98 with a maximum of 100 goes to 100.
    return std::clamp(value + (wheelDelta > 0 ? 5 : -5), kKnobMin, maximum);
}

int32_t nextKnobLevel(int32_t value, int32_t maximum)
{
    if (value >= maximum)
        return kKnobMin;
    for (int32_t level = kKnobMin; level <= maximum; level += 25) {
        if (level > value)
            return level;
    }
    // Reached when the maximum lies between two steps: 105 with a maximum of 110 gives 110.
    return maximum;
}

DropZone dropZoneAt(const ArtworkLayout& layout, int32_t x, int32_t y)
{
    switch (layout.hitTest(x, y)) {
    case Hotspot::DriveABay:
        return DropZone::DriveA;
    case Hotspot::DriveBBay:
        return DropZone::DriveB;
    case Hotspot::HardDisk:
        return DropZone::DriveC;
    default:
        return DropZone::Screen;
    }
}
