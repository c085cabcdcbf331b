// The Drives and Media window's geometry: the fixed rows, the four-column grid of the
// selected tab's buttons at several sizes and dpis, the list that keeps a minimum height.
#include "ui/media/media_window_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns a position and size into the edges that PixelRect stores: rect(16, 12, 768, 30) becomes
// {16, 12, 784, 42}.
PixelRect rect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return {x, y, x + w, y + h};
}

// Relies on layout.buttons having the same index order as mediaButtons(). A button that the tab
// hides has zero width and is left out, and so are the DriveRow buttons, which show on every tab.
std::vector<int32_t> shownIds(const MediaWindowLayout& layout)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < kMediaButtonCount; ++i) {
        if (mediaButtons()[i].tab != MediaTab::DriveRow && layout.buttons[i].width() > 0)
            ids.push_back(mediaButtons()[i].id);
    }
    return ids;
}

// An unknown id gives a default rectangle, so a wrong id shows up as a failed comparison and not
// as a read outside the array.
PixelRect buttonRect(const MediaWindowLayout& layout, int32_t id)
{
    for (size_t i = 0; i < kMediaButtonCount; ++i) {
        if (mediaButtons()[i].id == id)
            return layout.buttons[i];
    }
    return {};
}

TEST(MediaWindowLayout, EachTabShowsExactlyItsButtonsInCreationOrder)
{
    struct Case {
        MediaTab tab;
        std::vector<int32_t> ids;
    };
    // The vectors are compared element by element, so a button that moves within its tab fails the
    // test just as a missing one does.
    const std::vector<Case> cases{
        {MediaTab::MountImport, {2001, 2018, 2008, 2009, 2010, 2031, 2006, 2022, 2019, 2020}},
        {MediaTab::Files, {2028, 2029, 2024, 2025, 2026, 2027, 2014, 2030}},
        {MediaTab::DiskTools, {2003, 2012, 2013, 2015, 2016, 2021, 2023, 2017, 2002}},
    };
    for (const Case& test : cases) {
        const MediaWindowLayout layout = mediaWindowLayout(800, 560, 96, test.tab);
        EXPECT_EQ(shownIds(layout), test.ids) << static_cast<int>(test.tab);
        for (int32_t drive : {2004, 2005, 2011})
            EXPECT_GT(buttonRect(layout, drive).width(), 0) << "drive buttons show on every tab";
    }
}

TEST(MediaWindowLayout, RowsAndGridAtSeveralSizes)
{
    // The height of 440 exercises the list's minimum: the hint starts at 440 - 50 = 390, which
    // with a gap of 8 would leave the list 382 - 356 = 26 pixels. It is expected to be 44 high
    // instead, so its bottom at 400 lies below the top of the hint. At 560 the list gets the full
    // 502 - 356 = 146.
    struct Case {
        int32_t width, height;
        uint32_t dpi;
        PixelRect header, driveB, tabs, ninthDiskTool, status, list, hint, progress;
        std::array<int32_t, 4> columns;
    };
    // 801: (801 - 56) / 4 = 186.25 gives 186; 9 Disk-tools buttons fill rows of 4, 4, 1.
    const std::vector<Case> cases{
        {800,
         560,
         96,
         rect(16, 12, 768, 30),
         rect(274, 50, 250, 42),
         rect(16, 104, 768, 32),
         rect(16, 146 + 2 * 38, 186, 32),
         rect(16, 266, 768, 46),
         rect(16, 356, 768, 146),
         rect(16, 510, 768, 34),
         rect(16, 548, 768, 6),
         {223, 111, 96, 313}},
        {801,
         440,
         96,
         rect(16, 12, 769, 30),
         rect(275, 50, 251, 42),
         rect(16, 104, 769, 32),
         rect(16, 146 + 2 * 38, 186, 32),
         rect(16, 266, 769, 46),
         rect(16, 356, 769, 44),
         rect(16, 390, 769, 34),
         rect(16, 428, 769, 6),
         {224, 112, 97, 313}},
        {1200,
         840,
         144,
         rect(24, 18, 1152, 45),
         rect(412, 75, 376, 63),
         rect(24, 156, 1152, 48),
         rect(24, 219 + 2 * 57, 279, 48),
         rect(24, 399, 1152, 69),
         rect(24, 534, 1152, 219),
         rect(24, 765, 1152, 51),
         rect(24, 822, 1152, 9),
         {335, 167, 145, 469}},
    };
    // The ninth Disk-tools button, 2002, opens the third grid row, two row steps of 38 below the
    // first at 146. At 144 dpi the fixed measures grow by 1.5, so that step is 57 and the column
    // is (1200 - 84) / 4 = 279.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.width);
        const MediaWindowLayout layout = mediaWindowLayout(test.width, test.height, test.dpi, MediaTab::DiskTools);
        EXPECT_EQ(layout.header, test.header);
        EXPECT_EQ(layout.drives[1], test.driveB);
        // Drive B's rectangle is reachable both through layout.drives and as button 2005, and the
        // two must agree.
        EXPECT_EQ(buttonRect(layout, 2005), test.driveB);
        EXPECT_EQ(layout.tabs, test.tabs);
        EXPECT_EQ(buttonRect(layout, 2002), test.ninthDiskTool);
        EXPECT_EQ(layout.status, test.status);
        EXPECT_EQ(layout.list, test.list);
        EXPECT_EQ(layout.hint, test.hint);
        EXPECT_EQ(layout.progress, test.progress);
        EXPECT_EQ(layout.columns, test.columns);
    }
}

TEST(MediaWindowLayout, TheGridFillsFourColumnsThenWraps)
{
    const MediaWindowLayout layout = mediaWindowLayout(856, 560, 96, MediaTab::MountImport);
    // The 56 is two margins of 16 and three gaps of 8, which leaves columns of 200. Button 2009 is
    // the fourth on this tab and starts at 16 + 3 * 208 = 640, 2010 wraps to the second row, and
    // 2020, the tenth, is second in the third row.
    const int32_t column = (856 - 56) / 4;
    EXPECT_EQ(buttonRect(layout, 2001), rect(16, 146, column, 32));
    EXPECT_EQ(buttonRect(layout, 2009), rect(16 + 3 * (8 + column), 146, column, 32));
    EXPECT_EQ(buttonRect(layout, 2010), rect(16, 184, column, 32));
    EXPECT_EQ(buttonRect(layout, 2020), rect(16 + 8 + column, 222, column, 32));
}

}  // namespace
