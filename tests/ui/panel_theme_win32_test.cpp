// The theme's painting, sampled through WM_PRINTCLIENT into a DIB away from any text:
// button faces and frames, tab headers and list-view headers, and the colour messages.
#ifdef _WIN32
#include "ui/panels/panel_theme_win32.h"

#include "tests/ui/window_test_support.h"
#include "ui/panels/panel_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using windowtest::PaintTarget;
using windowtest::Rgb;

namespace {

::testing::AssertionResult is(const Rgb& pixel, ThemeColour colour)
{
    // Channels are compared one by one, so a failure can report both colours. The bytes of the
    // expected colour are cast to int in that message because a byte-sized channel would otherwise
    // stream as a character.
    if (pixel.red == colour.red && pixel.green == colour.green && pixel.blue == colour.blue)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << pixel.red << "," << pixel.green << "," << pixel.blue
                                         << " is not " << int(colour.red) << "," << int(colour.green) << ","
                                         << int(colour.blue);
}

// Each test gets its own panel and adds real child controls to it, then samples what they paint.
// Nothing is read from the screen, so overlap between controls has no effect on a sample.
class ThemedControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the tab and list-view window classes before a test adds a control of either
        // kind.
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        panel = std::make_unique<Panel>(nullptr, L"Theme", 400, 300);
    }

    HWND add(const wchar_t* className, const wchar_t* text, DWORD style, PixelRect rect, int32_t id)
    {
        return panel->addControl(className, text, style, rect, id);
    }

    // Paints the control into a new bitmap of exactly its client size, so sample coordinates are
    // client coordinates. The reference points into the fixture's target, which the next call
    // replaces: finish sampling one shot before printing again, or print anew for each sample as
    // the check box test does.
    PaintTarget& print(HWND control)
    {
        RECT client{};
        GetClientRect(control, &client);
        target = std::make_unique<PaintTarget>(client.right, client.bottom);
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target->dc()), PRF_CLIENT);
        return *target;
    }

    std::unique_ptr<Panel> panel;
    std::unique_ptr<PaintTarget> target;
};

}  // namespace

TEST_F(ThemedControls, ButtonsAtRestHotPrimaryAndSelected)
{
    struct Case {
        const char* name;
        bool primary;
        const wchar_t* property;
        ThemeColour face;
        ThemeColour innerFrame;
    };
    // Field at rest gives face and inner frame the same colour, so the frame only stands out once
    // the button is hot or primary. Primary changes the frame and leaves the face alone; selected
    // fills both.
    const Case cases[] = {
        {"at rest", false, nullptr, theme::Field, theme::Field},
        {"hot", false, kHotProperty, theme::Light, theme::Selected},
        {"primary", true, nullptr, theme::Field, theme::Selected},
        {"selected", false, kSelectedProperty, theme::Selected, theme::Selected},
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle makes the button 120 x 32, so its client columns run from 0 to 119 and row
        // 16 is half way down. The buttons lie on top of each other, which is harmless because
        // each one is printed separately.
        HWND button = add(WC_BUTTONW, L"OK", BS_PUSHBUTTON, {10, 10, 130, 42}, id++);
        applyTheme(button, false, c.primary);
        // The value 1 only has to be non-null, since GetPropW returns null for a property that is
        // not set.
        if (c.property != nullptr)
            SetPropW(button, c.property, reinterpret_cast<HANDLE>(1));
        PaintTarget& shot = print(button);
        EXPECT_TRUE(is(shot.at(0, 16), theme::Frame)) << "bevel outline";
        EXPECT_TRUE(is(shot.at(1, 16), theme::Light)) << "raised: light left edge";
        // Column 119 is the outline on the right, so 118 is the bevel just inside it, the
        // counterpart of column 1 on the left.
        EXPECT_TRUE(is(shot.at(118, 16), theme::Shadow)) << "raised: dark right edge";
        EXPECT_TRUE(is(shot.at(2, 16), c.innerFrame)) << "inner frame";
        // Near the corner, inside the frames but clear of the centred caption.
        EXPECT_TRUE(is(shot.at(7, 7), c.face)) << "face";
    }
}

TEST_F(ThemedControls, CheckBoxesShowTheirMark)
{
    HWND box = add(WC_BUTTONW, L"Apply to remaining conflicts", BS_AUTOCHECKBOX, {10, 10, 300, 38}, 91);
    applyTheme(box, false, false);
    EXPECT_TRUE(is(print(box).at(10, 14), theme::Box));
    // Column 100 is past the box, and row 2 is above the caption, so this samples plain
    // background.
    EXPECT_TRUE(is(print(box).at(100, 2), theme::Panel));
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(is(print(box).at(10, 14), theme::Mark));
    // The box stays checked while disabled, so the same pixel still lies on the mark and only its
    // colour changes.
    EnableWindow(box, FALSE);
    EXPECT_TRUE(is(print(box).at(10, 14), theme::Disabled));
}

TEST_F(ThemedControls, TabHeadersShowTheCurrentTab)
{
    HWND tabs = add(WC_TABCONTROLW, L"", WS_CLIPSIBLINGS, {10, 10, 390, 44}, 100);
    for (const wchar_t* name : {L"Display", L"Audio", L"Input"}) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The structure also serves for reading text back, hence the non-const pointer; inserting
        // an item does not write through it.
        item.pszText = const_cast<wchar_t*>(name);
        // Inserting at the current count appends, which makes Display item 0 and Audio item 1.
        TabCtrl_InsertItem(tabs, TabCtrl_GetItemCount(tabs), &item);
    }
    applyTheme(tabs, false, false);
    // The middle tab is made current so that item 0, current by default, must show the resting
    // look.
    TabCtrl_SetCurSel(tabs, 1);
    PaintTarget& shot = print(tabs);
    RECT first{};
    RECT second{};
    // Header sizes depend on the font, so the sample points are taken from the control's own item
    // rectangles. Four pixels in from the corner clears the frame and the text.
    TabCtrl_GetItemRect(tabs, 0, &first);
    TabCtrl_GetItemRect(tabs, 1, &second);
    EXPECT_TRUE(is(shot.at(first.left + 4, first.top + 4), theme::Field));
    EXPECT_TRUE(is(shot.at(second.left + 4, second.top + 4), theme::Selected));
    EXPECT_TRUE(is(shot.at(first.left, first.top + 4), theme::Frame));
}

TEST_F(ThemedControls, ListViewHeadersAreFieldItems)
{
    // Report view is the one that shows column headers. The list is 380 wide and its column 150,
    // which leaves bare header to the right of the item for the "beyond the items" sample.
    HWND list = add(WC_LISTVIEWW, L"", LVS_REPORT, {10, 10, 390, 200}, 100);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 150;
    column.pszText = const_cast<wchar_t*>(L"Name");
    ListView_InsertColumn(list, 0, &column);
    applyTheme(list, false, false);
    // The header is a child window of the list. The theme was applied to the list alone, so these
    // samples also show that it reaches the header.
    HWND header = ListView_GetHeader(list);
    ASSERT_NE(header, nullptr);
    RECT item{};
    Header_GetItemRect(header, 0, &item);
    PaintTarget& shot = print(header);
    EXPECT_TRUE(is(shot.at(item.left + 3, item.top + 3), theme::Field));
    EXPECT_TRUE(is(shot.at(item.right + 10, item.top + 3), theme::Panel)) << "beyond the items";
    EXPECT_EQ(ListView_GetBkColor(list), themeColour(theme::Field));
}

TEST_F(ThemedControls, ColourMessagesFollowTheProperties)
{
    HWND header = add(WC_STATICW, L"Title", SS_LEFT, {8, 8, 300, 40}, -1);
    makeHeader(header);
    // A read-only edit asks its parent for colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, so
    // the field shares that message with the labels and must be told apart by control.
    HWND field = add(WC_EDITW, L"", ES_READONLY, {8, 50, 300, 80}, 90);
    applyTheme(field, true, false);
    HWND plain = add(WC_STATICW, L"Text", SS_LEFT, {8, 90, 300, 110}, -1);
    HDC dc = GetDC(panel->hwnd);
    struct Case {
        UINT message;
        HWND control;
        ThemeColour background;
        ThemeColour text;
    };
    // The last two cases use the same control: the list box message alone turns the background
    // from Panel to Field.
    for (const Case& c : {Case{WM_CTLCOLORSTATIC, header, theme::Selected, theme::Light},
                          Case{WM_CTLCOLORSTATIC, field, theme::Field, theme::Text},
                          Case{WM_CTLCOLORSTATIC, plain, theme::Panel, theme::Text},
                          Case{WM_CTLCOLORLISTBOX, plain, theme::Field, theme::Text}}) {
        // The answer has two parts: the returned brush, and the colours the handler sets on the DC
        // passed in. The same DC serves each case, so each must set both colours again.
        const LRESULT brush =
            SendMessageW(panel->hwnd, c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.control));
        // Handles are compared, not colours, so this holds only while themeBrush returns the same
        // brush for repeated requests of one colour.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), themeBrush(themeColour(c.background)));
        EXPECT_EQ(GetBkColor(dc), themeColour(c.background));
        EXPECT_EQ(GetTextColor(dc), themeColour(c.text));
    }
    ReleaseDC(panel->hwnd, dc);
}
#endif
