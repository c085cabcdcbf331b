// Choice and message panels run for real in-process: geometry at 96 dpi and after a change
// to 144, the keys of their loop, the check box, line breaks, and owners kept disabled.
#ifdef _WIN32
#include "ui/panels/choice_panel_win32.h"

#include "tests/ui/panel_script.h"
#include "tests/ui/window_test_support.h"
#include "ui/machine_questions.h"
#include "ui/media/media_manager_view_win32.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using windowtest::childRect;
using windowtest::clientRect;
using windowtest::OwnerWindow;
using windowtest::PanelScript;

namespace {

// Most tests here open a real panel over an OwnerWindow while a PanelScript holds callbacks that
// act on it from inside the panel's own message loop. showChoicePanel and its relatives return
// only when the panel has ended, so checks on the open panel sit in the callback and checks on the
// answer follow the call. A callback therefore also has to bring the panel to its end, by a click,
// a key, WM_CLOSE, a quit or a destroyed owner. The ids 101 to 103 in kThree serve both as control
// ids for GetDlgItem and as return values, and 2 is the result of a cancel.
const std::vector<ChoiceEntry> kThree{{101, L"First"}, {102, L"Second"}, {103, L"Third"}};

// Reads the font back from the control itself. A negative lfHeight is a character height in
// pixels, so it grows with the dpi: -14 at 96 dpi becomes -21 at 144.
int32_t fontHeight(HWND control)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font.lfHeight;
}

// Takes a width and a height, not a right and bottom edge: 20, 54, 520, 180 matches a RECT that
// ends at 540, 234.
bool isRect(const RECT& rect, LONG left, LONG top, LONG width, LONG height)
{
    return rect.left == left && rect.top == top && rect.right - rect.left == width && rect.bottom - rect.top == height;
}

// Measures with the control's own font, which has to be selected first because a DC from GetDC
// does not start out with it.
int32_t lineHeight(HWND control)
{
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The control still uses its font, so it is taken out of the DC before the release and not
    // deleted.
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

// Every line of the text lies inside the text box, with no scroll bar and nothing scrolled.
void expectWholeTextShows(HWND text, const std::string& what)
{
    EXPECT_EQ(GetWindowLongW(text, GWL_STYLE) & WS_VSCROLL, 0) << what;
    EXPECT_EQ(SendMessageW(text, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << what;
    RECT format{};
    SendMessageW(text, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // Counts the lines after word wrap, so a long paragraph counts as often as it wraps.
    const auto lines = static_cast<int32_t>(SendMessageW(text, EM_GETLINECOUNT, 0, 0));
    // With nothing scrolled, the first line starts at format.top, so this is the lower edge of the
    // last line.
    const int32_t bottom = format.top + lines * lineHeight(text);
    EXPECT_LE(bottom, format.bottom) << what << ": " << lines << " lines";
    // The formatting rectangle of an edit control may reach beyond its client area, so fitting the
    // one does not prove fitting the other.
    EXPECT_LE(bottom, clientRect(text).bottom) << what << ": " << lines << " lines";
}

}  // namespace

TEST(ChoicePanel, GeometryAt96AndAfterAChangeTo144)
{
    OwnerWindow owner;
    const std::wstring longText(800, L'x');
    // Set inside the callback and checked at the end: expectations in a callback that never ran
    // would otherwise pass unnoticed.
    bool sawLayout = false;
    PanelScript script({[&](HWND panel) {
        sawLayout = true;
        // Each choice adds 40 to the height: 120 + 180 + 148 - 36 gives a client area of 560 x
        // 412.
        EXPECT_TRUE(isRect(clientRect(panel), 0, 0, 560, 40 * 3 + 180 + 148 - 36));
        HWND text = GetDlgItem(panel, kChoiceTextId);
        EXPECT_TRUE(isRect(childRect(text), 20, 54, 520, 180)) << "a long text gets the tall box";
        EXPECT_NE(GetWindowLongW(text, GWL_STYLE) & WS_VSCROLL, 0) << "and scrolls";
        // The choices start 4 below the text box, which ends at 54 + 180 = 234: their tops are
        // 238, 278 and 318.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(isRect(childRect(GetDlgItem(panel, 101 + i)), 20, 180 + 58 + 40 * i, 520, 32)) << i;
        // Top 368 and height 32 end at 400, 12 above the client bottom; the right edge, 432 + 108
        // = 540, lines up with the text box.
        EXPECT_TRUE(isRect(childRect(GetDlgItem(panel, IDCANCEL)), 432, 3 * 40 + 180 + 104 - 36, 108, 32));
        // The call passes no bool for the check box, so the panel must not create one.
        EXPECT_EQ(GetDlgItem(panel, kChoiceCheckBoxId), nullptr);
        EXPECT_EQ(GetFocus(), GetDlgItem(panel, 101)) << "the first choice has the focus";
        EXPECT_EQ(fontHeight(GetDlgItem(panel, 101)), -14);

        // Wine never sends it: a move to a 144-dpi monitor.
        RECT window{};
        GetWindowRect(panel, &window);
        // The message carries a suggested window rectangle: here the same corner with both sides
        // grown by 144 / 96 = 3 / 2.
        RECT suggested{window.left, window.top, window.left + (window.right - window.left) * 3 / 2,
                       window.top + (window.bottom - window.top) * 3 / 2};
        // Sent, not posted, so the panel has handled the change by the time the next line measures
        // it.
        SendMessageW(panel, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        // The second choice was at 20, 278 with 520 x 32; times 3 / 2 that is 30, 417 with 780 x
        // 48.
        EXPECT_TRUE(isRect(childRect(GetDlgItem(panel, 102)), 30, (180 + 58 + 40) * 3 / 2, 780, 48));
        EXPECT_TRUE(isRect(childRect(text), 30, 81, 780, 270));
        EXPECT_EQ(fontHeight(GetDlgItem(panel, 102)), -21);
        // GW_CHILD gives the child at the top of the Z order; the property check confirms that
        // this is the header before its font is judged.
        HWND header = GetWindow(panel, GW_CHILD);
        EXPECT_TRUE(hasProperty(header, kHeaderProperty));
        // The other controls checked have -21 at this dpi, so -24 shows that the header was not
        // given their font.
        EXPECT_EQ(fontHeight(header), -24) << "the header stays bold";
        // Posted so that the panel closes after this callback has returned, not while it still
        // uses the window.
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    EXPECT_EQ(showChoicePanel(owner.hwnd, L"Geometry", longText, kThree), 2);
    EXPECT_TRUE(sawLayout);
    EXPECT_FALSE(script.timedOut());
}

// Runs the program's own question texts through the panel, so a longer wording that no longer fits
// its box fails here.
TEST(ChoicePanel, QuestionsShowTheirWholeTextAt96And144Dpi)
{
    OwnerWindow owner;
    struct Question {
        const char* name;
        const wchar_t* title;
        const wchar_t* text;
        const wchar_t* choice;
    };
    // The last entry has few characters but seven lines, three of them blank, so a box sized by
    // text length alone would be too low for it.
    for (const Question& q : {Question{"reset", kResetTitle, kResetText, kResetChoice},
                              Question{"processor", kProcessorTitle, kProcessorText, kProcessorChoice},
                              Question{"media restart", L"Import into C:", kRestartText, L"Continue"},
                              Question{"short paragraphs", L"Paragraphs", L"One.\n\nTwo.\n\nThree.\n\nFour.", L"OK"}}) {
        PanelScript script({[&](HWND panel) {
            HWND text = GetDlgItem(panel, kChoiceTextId);
            expectWholeTextShows(text, std::string(q.name) + " at 96 dpi");
            const RECT box = childRect(text);
            EXPECT_EQ(childRect(GetDlgItem(panel, 1)).top, box.bottom + 4) << q.name << ": the choice follows the text";
            // With one choice the client height is the box height + 40 + 112, and the box starts
            // at 54, which leaves 98 below its bottom.
            EXPECT_EQ(clientRect(panel).bottom, box.bottom + 98) << q.name << ": the panel fits the box";

            RECT window{};
            GetWindowRect(panel, &window);
            RECT suggested{window.left, window.top, window.left + (window.right - window.left) * 3 / 2,
                           window.top + (window.bottom - window.top) * 3 / 2};
            SendMessageW(panel, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
            expectWholeTextShows(text, std::string(q.name) + " at 144 dpi");
            EXPECT_EQ(fontHeight(text), -21) << q.name;
            PostMessageW(panel, WM_CLOSE, 0, 0);
        }});
        EXPECT_EQ(showChoicePanel(owner.hwnd, q.title, q.text, {{1, q.choice}}), 2) << q.name;
        // finished() matters as much as the result: without it, a panel that ended before the
        // script ran would pass.
        EXPECT_TRUE(script.finished() && !script.timedOut()) << q.name;
    }
}

// Each case acts on a fresh panel, and the return value tells which control the key reached.
TEST(ChoicePanel, KeysOfTheLoop)
{
    OwnerWindow owner;
    struct Case {
        const char* name;
        std::function<void(HWND panel)> act;
        int32_t result;
    };
    const Case cases[] = {
        {"Enter on the focused choice chooses it",
         [](HWND panel) {
             SetFocus(GetDlgItem(panel, 102));
             windowtest::postKey(GetDlgItem(panel, 102), VK_RETURN);
         },
         102},
        {"Esc cancels", [](HWND) { windowtest::postKey(GetFocus(), VK_ESCAPE); }, 2},
        {"Enter on Cancel cancels",
         [](HWND panel) {
             SetFocus(GetDlgItem(panel, IDCANCEL));
             windowtest::postKey(GetDlgItem(panel, IDCANCEL), VK_RETURN);
         },
         2},
        {"Enter in the text does nothing without a control 1",
         [](HWND panel) {
             // kThree has no control with id 1, the one Enter would press from the text. The key
             // is queued ahead of the click on 103, so a result of 103 shows that Enter did not
             // end the panel.
             HWND text = GetDlgItem(panel, kChoiceTextId);
             SetFocus(text);
             windowtest::postKey(text, VK_RETURN);
             PostMessageW(GetDlgItem(panel, 103), BM_CLICK, 0, 0);
         },
         103},
        {"the close box cancels", [](HWND panel) { PostMessageW(panel, WM_SYSCOMMAND, SC_CLOSE, 0); }, 2},
    };
    for (const Case& c : cases) {
        PanelScript script({c.act});
        EXPECT_EQ(showChoicePanel(owner.hwnd, L"Keys", L"Pick one.", kThree), c.result) << c.name;
        EXPECT_TRUE(script.finished() && !script.timedOut()) << c.name;
    }

    // A message: Enter anywhere is OK.
    PanelScript message({[](HWND) { windowtest::postKey(GetFocus(), VK_RETURN); }});
    // Unlike the choice panels above, a message panel has a control 1, and its id is the result.
    EXPECT_EQ(showMessagePanel(owner.hwnd, L"Oxbrin Media", L"Done."), 1);
}

TEST(ChoicePanel, AnAnswerIsTheValueOfItsButtonAndACancelIsNone)
{
    // The gap between the values tells an id from a position: the second button must give 103, not
    // 102 or 2.
    enum class Fruit : int32_t { Apple = 101, Pear = 103 };
    OwnerWindow owner;
    struct Case {
        const char* name;
        std::function<void(HWND panel)> act;
        std::optional<Fruit> answer;
    };
    const Case cases[] = {
        {"the second button", [](HWND panel) { PostMessageW(GetDlgItem(panel, 103), BM_CLICK, 0, 0); }, Fruit::Pear},
        {"the first button", [](HWND panel) { PostMessageW(GetDlgItem(panel, 101), BM_CLICK, 0, 0); }, Fruit::Apple},
        {"Cancel", [](HWND panel) { PostMessageW(GetDlgItem(panel, IDCANCEL), BM_CLICK, 0, 0); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // Collected afresh for each case, so the labels are checked against their ids whichever
        // button ends the panel.
        std::vector<std::wstring> labels;
        PanelScript script({[&](HWND panel) {
            for (int32_t id : {101, 103})
                labels.push_back(getWindowText(GetDlgItem(panel, id)));
            c.act(panel);
        }});
        EXPECT_EQ(
            askChoice<Fruit>(owner.hwnd, L"Fruit", L"Pick one.", {{Fruit::Apple, L"Apple"}, {Fruit::Pear, L"Pear"}}),
            c.answer)
            << c.name;
        EXPECT_TRUE(script.finished() && !script.timedOut()) << c.name;
        EXPECT_EQ(labels, (std::vector<std::wstring>{L"Apple", L"Pear"})) << c.name;
    }

    // A question with one choice: true for its button, false for a cancel.
    PanelScript confirm({[](HWND panel) {
        // The single choice sits on the OK id with its own caption, so showConfirmPanel can turn
        // the result into a bool.
        EXPECT_EQ(getWindowText(GetDlgItem(panel, kPanelOk)), L"Restart the PC");
        PostMessageW(GetDlgItem(panel, kPanelOk), BM_CLICK, 0, 0);
    }});
    EXPECT_TRUE(showConfirmPanel(owner.hwnd, L"Reset", L"Restart?", L"Restart the PC"));
    PanelScript cancel({[](HWND) { windowtest::postKey(GetFocus(), VK_ESCAPE); }});
    EXPECT_FALSE(showConfirmPanel(owner.hwnd, L"Reset", L"Restart?", L"Restart the PC"));
}

// A quit inside the panel's loop is taken out of the queue there. If the panel did not post it
// again, the program's main loop would never learn of it and would run on.
TEST(ChoicePanel, QuitEndsTheLoopAndIsPostedAgain)
{
    OwnerWindow owner;
    PanelScript script({[](HWND) { PostQuitMessage(7); }});
    EXPECT_EQ(showChoicePanel(owner.hwnd, L"Quit", L"Bye.", kThree), 2);
    MSG quit{};
    // PM_REMOVE also clears the quit from this thread's queue; left there, it would end the panels
    // of later tests at once.
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the outer loop must see it too";
    EXPECT_EQ(quit.wParam, 7u);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

TEST(ChoicePanel, TheCheckBoxStateComesWithAChoiceOnly)
{
    OwnerWindow owner;
    bool apply = false;
    PanelScript tick({[](HWND panel) {
        // Both clicks are sent, so the box is ticked before the choice ends the panel and its
        // state is read.
        SendMessageW(GetDlgItem(panel, kChoiceCheckBoxId), BM_CLICK, 0, 0);
        SendMessageW(GetDlgItem(panel, 103), BM_CLICK, 0, 0);
    }});
    EXPECT_EQ(showChoicePanel(owner.hwnd, L"Conflict", L"Exists.", kThree, &apply), 103);
    EXPECT_TRUE(apply);

    PanelScript untickAndCancel({[](HWND panel) {
        SendMessageW(GetDlgItem(panel, kChoiceCheckBoxId), BM_CLICK, 0, 0);
        windowtest::postKey(GetFocus(), VK_ESCAPE);
    }});
    // The first half left this true, so it is reset to make a write by the cancelled panel
    // visible.
    apply = false;
    EXPECT_EQ(showChoicePanel(owner.hwnd, L"Conflict", L"Exists.", kThree, &apply), 2);
    EXPECT_FALSE(apply) << "a cancel leaves it, ticked or not";
}

TEST(ChoicePanel, LineFeedsShowAsSeparateLines)
{
    OwnerWindow owner;
    PanelScript script({[](HWND panel) {
        HWND text = GetDlgItem(panel, kChoiceTextId);
        EXPECT_EQ(SendMessageW(text, EM_GETLINECOUNT, 0, 0), 4);
        // An edit control breaks lines at CR LF, so the panel has to convert each lone line feed,
        // the one of the blank line included.
        EXPECT_EQ(getWindowText(text), L"one\r\ntwo\r\n\r\nfour");
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    showChoicePanel(owner.hwnd, L"Lines", L"one\ntwo\n\nfour", kThree);
    EXPECT_TRUE(script.finished());
}

// Covers two shapes: a panel over a window that itself belongs to the main window, and a panel
// opened from another panel.
TEST(ChoicePanel, TheMainWindowStaysDisabledUnderAnyPanel)
{
    OwnerWindow main;
    OwnerWindow modeless(main.hwnd);  // like the Drives and Media window
    std::vector<bool> seen;
    // Appends two entries per call, the main window first and then the modeless one.
    const auto record = [&] {
        seen.push_back(IsWindowEnabled(main.hwnd) != FALSE);
        seen.push_back(IsWindowEnabled(modeless.hwnd) != FALSE);
    };
    PanelScript overModeless({[&](HWND panel) {
        record();
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    showChoicePanel(modeless.hwnd, L"Over a window", L"Text.", kThree);
    // The panel's direct owner is the modeless window, yet the main window above it must be
    // disabled too.
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(IsWindowEnabled(main.hwnd));
    EXPECT_TRUE(IsWindowEnabled(modeless.hwnd));

    seen.clear();
    bool innerEnded = false;
    // The first callback serves the outer panel, the second the inner one. The inner panel runs
    // its loop inside the first callback, so the second callback records before the first does.
    PanelScript nested({[&](HWND outer) {
                            showChoicePanel(outer, L"Inner", L"Text.", kThree);
                            innerEnded = true;
                            record();
                            EXPECT_EQ(runningPanelCount(), 1);
                            PostMessageW(outer, WM_CLOSE, 0, 0);
                        },
                        [&](HWND inner) {
                            record();
                            EXPECT_EQ(runningPanelCount(), 2);
                            PostMessageW(inner, WM_CLOSE, 0, 0);
                        }});
    showChoicePanel(main.hwnd, L"Outer", L"Text.", kThree);
    EXPECT_TRUE(innerEnded);
    // The first pair is from the inner panel, the second from after its end: closing it must not
    // enable the main window while the outer panel is still up. The modeless window owns neither
    // panel and stays enabled.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(IsWindowEnabled(main.hwnd));
    EXPECT_EQ(runningPanelCount(), 0);
}
// Windows destroys owned windows along with their owner, so the panel disappears without a click
// or a WM_CLOSE, and its loop has to notice that.
TEST(ChoicePanel, APanelDestroyedWithItsOwnerEndsAsCancelled)
{
    OwnerWindow owner;
    PanelScript script({[&](HWND) {
        DestroyWindow(owner.hwnd);
        // The handle is dead from here on, so the owner object must not keep it.
        owner.hwnd = nullptr;
    }});
    EXPECT_EQ(showChoicePanel(owner.hwnd, L"Orphan", L"Text.", kThree), 2);
    EXPECT_FALSE(script.timedOut()) << "the loop ran on without its window";
    EXPECT_EQ(runningPanelCount(), 0);
}

// Builds a Panel directly, without an owner or a loop, since only its starting rectangle matters.
TEST(ChoicePanel, APanelLargerThanTheWorkAreaIsCutDownToIt)
{
    RECT work{};
    // The work area is the primary monitor without the taskbar, so it need not start at 0, 0.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    Panel panel(nullptr, L"Huge", 5000, 5000);
    RECT window{};
    GetWindowRect(panel.hwnd, &window);
    EXPECT_EQ(window.left, work.left);
    EXPECT_EQ(window.top, work.top);
    EXPECT_EQ(window.right, work.right);
    EXPECT_EQ(window.bottom, work.bottom);
}
#endif
