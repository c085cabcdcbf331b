/*
 * Translates display settings into combo box indices and back. Percentages map to steps of
 * kPercentStep counted from the low end of a range, and volume maps to three fixed levels. Since
 * controlsFor rounds values to an item, a round trip can change a stored value that is not on a
 * step.
 */
#include "ui/panels/settings_choices.h"

#include <algorithm>

// The order must match the numbers used in volumeItem and settingsFromControls.
const wchar_t* const kVolumeItems[3] = {L"25%", L"70%", L"100%"};

namespace {

// Both ends count: 50 to 150 gives 100 / 5 + 1 = 21 items.
int32_t itemCount(int32_t low, int32_t high)
{
    return (high - low) / kPercentStep + 1;
}

// Goes to an item and back, which limits the value and rounds it down to a step: 63 in 50 to 150
// gives item 2, then 60.
int32_t clampedPercent(int32_t value, int32_t low, int32_t high)
{
    return low + percentItem(value, low, high) * kPercentStep;
}

// An index outside the list, such as -1 for no selection, yields the fallback, itself brought onto
// a step in the range.
int32_t percentFromItem(int32_t item, int32_t low, int32_t high, int32_t fallback)
{
    if (item < 0 || item >= itemCount(low, high))
        return clampedPercent(fallback, low, high);
    return low + item * kPercentStep;
}

}  // namespace

std::vector<std::wstring> percentItems(int32_t low, int32_t high)
{
    std::vector<std::wstring> items;
    for (int32_t value = low; value <= high; value += kPercentStep)
        items.push_back(std::to_wstring(value) + L"%");
    return items;
}

int32_t percentItem(int32_t value, int32_t low, int32_t high)
{
    // The 64-bit subtraction cannot overflow for an extreme stored value. In 50 to 150, a value of
    // 10 gives -8, which is clamped to item 0.
    const int64_t item = (static_cast<int64_t>(value) - low) / kPercentStep;
    return static_cast<int32_t>(std::clamp<int64_t>(item, 0, itemCount(low, high) - 1));
}

// A stored volume of 40 selects the middle item, "70%".
int32_t volumeItem(int32_t volume)
{
    if (volume == 25)
        return 0;
    if (volume == 100)
        return 2;
    return 1;
}

SettingsControls controlsFor(const DisplaySettings& settings)
{
    SettingsControls controls;
    controls.brightnessItem = percentItem(settings.brightness, kBrightnessMin, kBrightnessMax);
    controls.contrastItem = percentItem(settings.contrast, kContrastMin, kContrastMax);
    controls.volumeItem = volumeItem(settings.volume);
    controls.greenPhosphor = settings.greenPhosphor;
    controls.scanlines = settings.scanlines;
    controls.muted = settings.muted;
    controls.dosMouse = settings.dosMouse;
    return controls;
}

DisplaySettings settingsFromControls(const SettingsControls& controls, const DisplaySettings& fallback)
{
    DisplaySettings settings;
    settings.brightness = percentFromItem(controls.brightnessItem, kBrightnessMin, kBrightnessMax, fallback.brightness);
    settings.contrast = percentFromItem(controls.contrastItem, kContrastMin, kContrastMax, fallback.contrast);
    settings.volume = controls.volumeItem == 0 ? 25 : controls.volumeItem == 2 ? 100 : 70;
    settings.greenPhosphor = controls.greenPhosphor;
    settings.scanlines = controls.scanlines;
    settings.muted = controls.muted;
    settings.dosMouse = controls.dosMouse;
    return settings;
}
