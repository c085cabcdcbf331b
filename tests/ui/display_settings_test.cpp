// display.ini: defaults, clamps on reading, and what a save writes.
#include "ui/display_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A profile file as the profile API reads it: missing keys give the default.
ProfileIntReader profile(std::map<std::wstring, uint32_t> values)
{
    // The map is captured by value because the reader is called after the parameter is gone.
    // Section and key are joined with a slash, so the tests write a key as "Display/Brightness".
    return [values](const wchar_t* section, const wchar_t* key, uint32_t fallback) {
        auto it = values.find(std::wstring(section) + L"/" + key);
        return it == values.end() ? fallback : it->second;
    };
}

}  // namespace

TEST(DisplaySettings, MissingFileGivesTheDefaults)
{
    // With no values stored, each lookup gives back the fallback the reader passed in, so these
    // checks show the defaults themselves.
    DisplaySettings settings = readDisplaySettings(profile({}));
    EXPECT_EQ(settings.brightness, 100);
    EXPECT_EQ(settings.contrast, 100);
    EXPECT_EQ(settings.volume, 70);
    EXPECT_TRUE(settings.greenPhosphor);
    EXPECT_TRUE(settings.scanlines);
    EXPECT_FALSE(settings.muted);
    EXPECT_TRUE(settings.dosMouse);
}

// Brightness is held to 50..125 and contrast to 50..150: a stored 10 becomes 50, and 151 becomes
// 150. Volume is not moved to the nearest limit. The stored 25 and 100 are kept, while 50 and 0
// both fall back to the default 70.
TEST(DisplaySettings, ClampsOnReading)
{
    struct Case {
        const wchar_t* key;
        uint32_t stored;
        int32_t brightness, contrast, volume;
    };
    const Case cases[] = {
        {L"Display/Brightness", 10, 50, 100, 70},
        {L"Display/Brightness", 500, 125, 100, 70},
        {L"Display/Brightness", 0xFFFFFFFB, 125, 100, 70},  // -5 compares as a huge unsigned number
        {L"Display/Contrast", 151, 100, 150, 70},
        {L"Display/Contrast", 49, 100, 50, 70},
        {L"Audio/Volume", 50, 100, 100, 70},
        {L"Audio/Volume", 100, 100, 100, 100},
        {L"Audio/Volume", 25, 100, 100, 25},
        {L"Audio/Volume", 0, 100, 100, 70},
    };
    for (const Case& c : cases) {
        // Only one key is stored per row, so the other two columns must show their defaults. That
        // catches a value read into the wrong setting.
        DisplaySettings settings = readDisplaySettings(profile({{c.key, c.stored}}));
        EXPECT_EQ(settings.brightness, c.brightness) << c.key << "=" << c.stored;
        EXPECT_EQ(settings.contrast, c.contrast) << c.key << "=" << c.stored;
        EXPECT_EQ(settings.volume, c.volume) << c.key << "=" << c.stored;
    }
}

TEST(DisplaySettings, AnyNonZeroFlagIsOnAndSavesAsOne)
{
    // The stored 2 and 7 turn into plain true, so a later save writes "1" and the original number
    // is lost.
    DisplaySettings settings = readDisplaySettings(
        profile({{L"Audio/Muted", 2}, {L"Input/Mouse", 0}, {L"Display/Green", 0}, {L"Display/Effects", 7}}));
    EXPECT_TRUE(settings.muted);
    EXPECT_FALSE(settings.dosMouse);
    EXPECT_FALSE(settings.greenPhosphor);
    EXPECT_TRUE(settings.scanlines);
    // Changed after reading, so the entry "85" can only come from the current settings.
    settings.brightness = 85;
    std::vector<ProfileEntry> expected = {
        {L"Input", L"Mouse", L"0"},        {L"Audio", L"Muted", L"1"},   {L"Display", L"Brightness", L"85"},
        {L"Display", L"Contrast", L"100"}, {L"Display", L"Green", L"0"}, {L"Display", L"Effects", L"1"},
    };
    // The vectors must match in order and length too. Volume is not among these entries; it has an
    // entry function of its own.
    EXPECT_EQ(displaySettingsEntries(settings), expected);
    EXPECT_EQ(volumeEntry(25), (ProfileEntry{L"Audio", L"Volume", L"25"}));
}
