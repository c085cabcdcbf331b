// The choice panel's geometry in 96-dpi units and panel texts for multi-line edits.
#include "ui/panels/panel_layout.h"

#include <gtest/gtest.h>

TEST(ChoicePanelLayout, TextBoxIsTheSmallestHeightThatHoldsTheMeasuredText)
{
    struct Case {
        int32_t pixels;
        uint32_t dpi;
        int32_t height;
        bool scrolls;
    };
    // The measured pixels are taken back to 96-dpi units and fitted into 64, 96 or 180. At 144
    // dpi, 96 pixels are exactly 64 units, but 97 are 64.7 and need the next height. Scrolling
    // starts only above 180 units, which is 270 pixels there.
    for (const Case& c :
         {Case{0, 96, 64, false}, Case{64, 96, 64, false}, Case{65, 96, 96, false}, Case{96, 96, 96, false},
          Case{97, 96, 180, false}, Case{180, 96, 180, false}, Case{181, 96, 180, true}, Case{96, 144, 64, false},
          Case{97, 144, 96, false}, Case{144, 144, 96, false}, Case{145, 144, 180, false}, Case{270, 144, 180, false},
          Case{271, 144, 180, true}, Case{5000, 144, 180, true}}) {
        EXPECT_EQ(choiceTextHeight(c.pixels, c.dpi), c.height) << c.pixels << " at " << c.dpi;
        EXPECT_EQ(choiceTextScrolls(c.pixels, c.dpi), c.scrolls) << c.pixels << " at " << c.dpi;
    }
}

TEST(ChoicePanelLayout, ButtonsAreFullWidthAndCancelSitsBelowThem)
{
    const ChoicePanelLayout three = choicePanelLayout(3, 64, false);
    EXPECT_EQ(three.clientWidth, 560);
    EXPECT_EQ(three.clientHeight, 296);
    EXPECT_EQ(three.cancel, (PixelRect{432, 252, 540, 284}));
    ASSERT_EQ(three.choices.size(), 3u);
    // The text box ends at 54 + 64 = 118 and the first button starts 4 below it. Buttons are 32
    // high and repeat every 40.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(three.choices[i],
                  (PixelRect{20, 122 + 40 * static_cast<int32_t>(i), 540, 154 + 40 * static_cast<int32_t>(i)}));
    EXPECT_EQ(three.checkBox, PixelRect{});

    const ChoicePanelLayout checked = choicePanelLayout(4, 96, true);
    EXPECT_EQ(checked.text, (PixelRect{20, 54, 540, 150}));
    // Four buttons below a text of 96 end at 306, and the check box starts 8 lower. It pushes
    // Cancel and the bottom edge down by 36.
    EXPECT_EQ(checked.checkBox, (PixelRect{20, 314, 540, 342}));
    EXPECT_EQ(checked.clientHeight, 160 + 96 + 148);
    EXPECT_EQ(checked.cancel.top, 160 + 96 + 104);
    EXPECT_LE(checked.cancel.bottom, checked.clientHeight);
}

TEST(ChoicePanelLayout, ScalesLikeMulDiv)
{
    EXPECT_EQ(scaledRect({20, 54, 540, 118}, 144), (PixelRect{30, 81, 810, 177}));
    // The factor is 1.25, so 3 becomes 3.75 and 7 becomes 8.75. Rounding to nearest gives 4 and 9,
    // where cutting off would give 3 and 8.
    EXPECT_EQ(scaledRect({1, 3, 5, 7}, 120), (PixelRect{1, 4, 6, 9}));
}

TEST(PanelText, LineFeedsBecomeCarriageReturnLineFeeds)
{
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    // A multi-line edit control breaks lines at a carriage return and line feed pair. An existing
    // pair must stay single, and a lone carriage return is completed as well.
    for (const Case& c : {Case{L"one\ntwo", L"one\r\ntwo"}, Case{L"a\r\nb", L"a\r\nb"}, Case{L"a\n\nb", L"a\r\n\r\nb"},
                          Case{L"a\rb\n", L"a\r\nb\r\n"}, Case{L"plain", L"plain"}})
        EXPECT_EQ(editControlText(c.in), c.out);
}
