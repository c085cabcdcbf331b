// The hotspot tooltips' texts.
#include "ui/hotspot_tooltips.h"

#include <gtest/gtest.h>

// Tool numbers run one ahead of the hotspot indexes in the drop tests: tool 2 is the hard disk at
// index 1. The numbers 0 and 7 lie just outside and give an empty text.
TEST(HotspotTooltips, TextsFollowTheWindowState)
{
    TooltipFacts facts;
    facts.brightness = 125;
    facts.contrast = 50;
    struct Case {
        int32_t tool;
        const wchar_t* text;
    };
    for (const Case& c :
         {Case{1, L"Pause machine (keeps your DOS session)"}, Case{2, L"Manage C: - persistent hard disk and backups"},
          Case{3, L"Brightness 125% - turn with the mouse wheel or click"},
          Case{4, L"Contrast 50% - turn with the mouse wheel or click"}, Case{5, L"A: floppy"}, Case{6, L"B: floppy"},
          Case{0, L""}, Case{7, L""}})
        EXPECT_EQ(hotspotTooltipText(c.tool, facts), c.text) << c.tool;

    facts.pauseRequest = true;
    EXPECT_EQ(hotspotTooltipText(1, facts), L"Resume machine");
}

TEST(HotspotTooltips, BaysAskTheMediaManagerWhenThereIsOne)
{
    TooltipFacts facts;
    // Tool 5 must ask for drive 0 and tool 6 for drive 1. With no such function set, the bays show
    // the plain "A: floppy" and "B: floppy".
    facts.driveSummary = [](int32_t drive) { return drive == 0 ? L"A: GAMES.IMG" : L"B: empty"; };
    EXPECT_EQ(hotspotTooltipText(5, facts), L"A: GAMES.IMG");
    EXPECT_EQ(hotspotTooltipText(6, facts), L"B: empty");
}
