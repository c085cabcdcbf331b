// The Settings dialog's values as list items and back: the items each combo box offers,
// the item a stored value selects (clamped into the list), and the settings the
// controls show.
#pragma once

#include "ui/display_settings.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kPercentStep = 5;

// "50%", "55%", ... up to high.
std::vector<std::wstring> percentItems(int32_t low, int32_t high);
// (value - low) / 5 clamped into the list, so an odd or out-of-range stored value still
// selects an item.
int32_t percentItem(int32_t value, int32_t low, int32_t high);
// 0 for 25, 2 for 100, 1 otherwise.
int32_t volumeItem(int32_t volume);
extern const wchar_t* const kVolumeItems[3];

// What the controls show; a combo box without a selection answers -1 (CB_ERR).
struct SettingsControls {
    int32_t brightnessItem = -1;
    int32_t contrastItem = -1;
    int32_t volumeItem = -1;
    bool greenPhosphor = false;
    bool scanlines = false;
    bool muted = false;
    bool dosMouse = false;
};

SettingsControls controlsFor(const DisplaySettings& settings);
// The settings the controls stand for; a combo box with no valid item keeps the value
// of `fallback`, so nothing outside the ranges ever comes out.
DisplaySettings settingsFromControls(const SettingsControls& controls, const DisplaySettings& fallback);
