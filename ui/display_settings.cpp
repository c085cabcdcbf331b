/*
 * Translates between the settings structure and profile entries. Reading goes through a
 * caller-supplied function and forces numbers into their permitted values, while saving only
 * formats what it is given. Volume has its own entry, so saving the rest does not write it.
 */
#include "ui/display_settings.h"

#include <cwchar>

int32_t clampProfilePercent(uint32_t value, int32_t low, int32_t high)
{
    // The comparison is unsigned, so low must not be negative. A stored -5 arrives as 4294967291
    // and becomes high, not low: 125 for brightness.
    if (value < static_cast<uint32_t>(low))
        return low;
    if (value > static_cast<uint32_t>(high))
        return high;
    return static_cast<int32_t>(value);
}

int32_t volumeLevelFromProfile(uint32_t value)
{
    // A value between the steps is not rounded to the nearest: 90 gives 70, not 100.
    return value == 25 || value == 100 ? static_cast<int32_t>(value) : 70;
}

DisplaySettings readDisplaySettings(const ProfileIntReader& readInt)
{
    DisplaySettings settings;
    settings.dosMouse = readInt(L"Input", L"Mouse", 1) != 0;
    settings.brightness = clampProfilePercent(readInt(L"Display", L"Brightness", 100), kBrightnessMin, kBrightnessMax);
    settings.contrast = clampProfilePercent(readInt(L"Display", L"Contrast", 100), kContrastMin, kContrastMax);
    settings.greenPhosphor = readInt(L"Display", L"Green", 1) != 0;
    settings.scanlines = readInt(L"Display", L"Effects", 1) != 0;
    settings.muted = readInt(L"Audio", L"Muted", 0) != 0;
    settings.volume = volumeLevelFromProfile(readInt(L"Audio", L"Volume", 70));
    return settings;
}

bool ProfileEntry::operator==(const ProfileEntry& other) const
{
    // Compares the text, since equal literals may have different addresses; section and key must
    // not be null.
    return std::wcscmp(section, other.section) == 0 && std::wcscmp(key, other.key) == 0 && value == other.value;
}

std::vector<ProfileEntry> displaySettingsEntries(const DisplaySettings& settings)
{
    auto flag = [](bool on) { return std::wstring(on ? L"1" : L"0"); };
    return {
        {L"Input", L"Mouse", flag(settings.dosMouse)},
        {L"Audio", L"Muted", flag(settings.muted)},
        {L"Display", L"Brightness", std::to_wstring(settings.brightness)},
        {L"Display", L"Contrast", std::to_wstring(settings.contrast)},
        {L"Display", L"Green", flag(settings.greenPhosphor)},
        {L"Display", L"Effects", flag(settings.scanlines)},
    };
}

ProfileEntry volumeEntry(int32_t volume)
{
    return {L"Audio", L"Volume", std::to_wstring(volume)};
}
