// The user's display, speaker and mouse preferences and their keys in "display.ini":
// defaults, the clamps applied when the file is read, and what a save writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DisplaySettings {
    int32_t brightness = 100;  // 50-125 percent
    int32_t contrast = 100;    // 50-150 percent
    int32_t volume = 70;       // 25, 70 or 100 percent
    bool greenPhosphor = true;
    bool scanlines = true;
    bool muted = false;
    bool dosMouse = true;
    bool operator==(const DisplaySettings&) const = default;
};

constexpr int32_t kBrightnessMin = 50;
constexpr int32_t kBrightnessMax = 125;
constexpr int32_t kContrastMin = 50;
constexpr int32_t kContrastMax = 150;

// A profile value as the profile API returns it (an unsigned number: a negative entry
// reads as a huge value) clamped into [low, high].
int32_t clampProfilePercent(uint32_t value, int32_t low, int32_t high);
// 25 and 100 stay; any other volume becomes 70.
int32_t volumeLevelFromProfile(uint32_t value);

// Reads every key with `readInt` (section, key, default) -> the profile's number.
using ProfileIntReader = std::function<uint32_t(const wchar_t* section, const wchar_t* key, uint32_t fallback)>;
DisplaySettings readDisplaySettings(const ProfileIntReader& readInt);

struct ProfileEntry {
    const wchar_t* section = L"";
    const wchar_t* key = L"";
    std::wstring value;
    bool operator==(const ProfileEntry& other) const;
};
// What a save writes, in order: Input Mouse, Audio Muted, Display Brightness, Contrast,
// Green and Effects. The volume is written on its own (volumeEntry).
std::vector<ProfileEntry> displaySettingsEntries(const DisplaySettings& settings);
ProfileEntry volumeEntry(int32_t volume);
