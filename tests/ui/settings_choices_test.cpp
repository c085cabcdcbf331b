// The Settings dialog's items: what a stored value selects and what the controls stand for.
#include "ui/panels/settings_choices.h"

#include <gtest/gtest.h>

TEST(SettingsChoices, ItemsListEveryFifthPercent)
{
    // Both ends are listed: (125 - 50) / 5 + 1 = 16 items. Contrast runs to 150, which gives 21.
    const std::vector<std::wstring> brightness = percentItems(kBrightnessMin, kBrightnessMax);
    ASSERT_EQ(brightness.size(), 16u);
    EXPECT_EQ(brightness.front(), L"50%");
    EXPECT_EQ(brightness.back(), L"125%");
    EXPECT_EQ(percentItems(kContrastMin, kContrastMax).size(), 21u);
}

TEST(SettingsChoices, StoredValuesSelectAnItemInsideTheList)
{
    struct Case {
        int32_t value;
        int32_t brightnessItem;
        int32_t contrastItem;
    };
    // The item is the clamped value's distance from 50 in steps of five, rounded down: 103 gives
    // 53 / 5 = 10. 150 is past the brightness range and stops at item 15, but is contrast item 20.
    // INT32_MIN needs the clamp before the subtraction, which would overflow otherwise.
    for (const Case& c : {Case{100, 10, 10}, Case{103, 10, 10}, Case{50, 0, 0}, Case{125, 15, 15}, Case{150, 15, 20},
                          Case{400, 15, 20}, Case{49, 0, 0}, Case{-7, 0, 0}, Case{INT32_MIN, 0, 0}}) {
        EXPECT_EQ(percentItem(c.value, kBrightnessMin, kBrightnessMax), c.brightnessItem) << c.value;
        EXPECT_EQ(percentItem(c.value, kContrastMin, kContrastMax), c.contrastItem) << c.value;
    }
    // The items stand for 25, 70 and 100; a volume that is neither 25 nor 100 selects the middle
    // one.
    for (int32_t volume : {25, 70, 100, 0, 99})
        EXPECT_EQ(volumeItem(volume), volume == 25 ? 0 : volume == 100 ? 2 : 1) << volume;
}

TEST(SettingsChoices, ControlsGiveSettingsInsideTheRanges)
{
    // Goes from settings to controls and back. Brightness 103 becomes item 10 and returns as 50 +
    // 10 * 5 = 100, which is enough to make the result differ from what was stored.
    const DisplaySettings stored{103, 150, 100, false, true, true, false};
    const DisplaySettings shown = settingsFromControls(controlsFor(stored), stored);
    EXPECT_EQ(shown.brightness, 100) << "103 shows as 100 and applies as 100";
    EXPECT_EQ(shown.contrast, 150);
    EXPECT_EQ(shown.volume, 100);
    EXPECT_FALSE(shown.greenPhosphor);
    EXPECT_TRUE(shown.muted);
    EXPECT_NE(shown, stored);

    // Items outside the lists: -1 for no selection, and 21, one past the last contrast item.
    // Brightness and contrast then take the fallback clamped to range, 200 to 125 and 40 to 50,
    // while volume becomes 70 and not the fallback's 25.
    SettingsControls empty = controlsFor(stored);
    empty.brightnessItem = -1;  // CB_ERR
    empty.contrastItem = 21;
    empty.volumeItem = -1;
    const DisplaySettings fallback{200, 40, 25, true, true, false, true};
    const DisplaySettings read = settingsFromControls(empty, fallback);
    EXPECT_EQ(read.brightness, 125) << "no selection keeps the fallback, clamped";
    EXPECT_EQ(read.contrast, 50);
    EXPECT_EQ(read.volume, 70);
}
