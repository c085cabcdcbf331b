// The Drives and Media window for real, over a media manager whose session is the test:
// made on first use and hidden (not destroyed) on close, its controls where the layout
// table puts them at several sizes and on each tab, buttons enabled by the table, the
// folder list, and the drive buttons and Up a Folder turned into listings.
#ifdef _WIN32
#include "ui/media_window_win32.h"
#include "ui/media_manager_view_win32.h"
#include "ui/media_window_state.h"
#include "ui/panel_theme_win32.h"

#include "tests/ui/media_view_fixture.h"
#include "tests/ui/panel_script.h"
#include "tests/ui/window_test_support.h"
#include "ui/choice_panel_win32.h"
#include "ui/media_commands.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <deque>
#include <future>
#include <string>
#include <vector>

namespace {

using windowtest::childRect;

PixelRect pixelRect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

class MediaWindowTest : public windowtest::MediaViewFixture {
protected:
    void resizeClient(int width, int height)
    {
        HWND hwnd = view.window()->hwnd();
        RECT outer{0, 0, width, height};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
        SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }

    void selectTab(MediaTab tab)
    {
        HWND tabs = GetDlgItem(view.window()->hwnd(), media_control::Tabs);
        TabCtrl_SetCurSel(tabs, static_cast<int>(tab));
        NMHDR change{tabs, static_cast<UINT_PTR>(media_control::Tabs), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(view.window()->hwnd(), WM_NOTIFY, media_control::Tabs, reinterpret_cast<LPARAM>(&change));
    }
};

TEST_F(MediaWindowTest, MadeOnFirstOpenHiddenOnCloseAndShownAgainOnTheNewDrive)
{
    EXPECT_EQ(view.window(), nullptr);
    EXPECT_EQ(view.dialogOwner(), owner.hwnd);
    manager.onTick(status);
    view.open(2);
    ASSERT_NE(view.window(), nullptr);
    HWND hwnd = view.window()->hwnd();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), owner.hwnd);
    EXPECT_EQ(view.dialogOwner(), hwnd);
    ASSERT_EQ(requests.size(), 1u) << "opening C: when idle lists its folder";
    EXPECT_EQ(requests[0].dosPath, "C:\\");
    answer(MediaResult{true, L"", {{"GAMES", true, 0, 0, 0}, {"AUTOEXEC.BAT", false, 12, 0x21, 0}}, "C:\\", 0});
    HWND list = GetDlgItem(hwnd, media_control::List);
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    wchar_t cell[64] = {};
    ListView_GetItemText(list, 1, 2, cell, 64);
    EXPECT_STREQ(cell, L"12");

    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindow(hwnd)) << "hidden, not destroyed";
    EXPECT_EQ(view.dialogOwner(), owner.hwnd);

    view.open(0);
    EXPECT_EQ(view.window()->hwnd(), hwnd) << "the same window again";
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(requests.size(), 1u) << "A: starts no listing";
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    EXPECT_EQ(SendMessageW(view.window()->button(2004), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(view.window()->button(2011), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(getWindowText(GetDlgItem(hwnd, media_control::Location)), L"C:\\disks\\a.img");
}

TEST_F(MediaWindowTest, ControlsFollowTheLayoutTableAtSeveralSizesAndOnEachTab)
{
    view.open(3);
    HWND hwnd = view.window()->hwnd();
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 560}, {801, 440}, {1180, 900}}) {
        resizeClient(width, height);
        RECT client{};
        GetClientRect(hwnd, &client);
        ASSERT_EQ(client.right, width);
        for (MediaTab tab : {MediaTab::MountImport, MediaTab::Files, MediaTab::DiskTools}) {
            selectTab(tab);
            SCOPED_TRACE(std::to_string(width) + " tab " + std::to_string(static_cast<int>(tab)));
            const MediaWindowLayout expected = mediaWindowLayout(width, client.bottom, 96, tab);
            EXPECT_EQ(pixelRect(childRect(GetDlgItem(hwnd, media_control::List))), expected.list);
            EXPECT_EQ(pixelRect(childRect(GetDlgItem(hwnd, media_control::Hint))), expected.hint);
            for (size_t i = 0; i < kMediaButtonCount; ++i) {
                HWND button = view.window()->button(mediaButtons()[i].id);
                const bool shown = expected.buttons[i].width() > 0;
                EXPECT_EQ(IsWindowVisible(button) != FALSE, shown) << mediaButtons()[i].id;
                if (shown) {
                    EXPECT_EQ(pixelRect(childRect(button)), expected.buttons[i]) << mediaButtons()[i].id;
                }
            }
        }
    }
}

TEST_F(MediaWindowTest, ButtonsAreEnabledByTheTableAndAllDisabledWhileBusy)
{
    manager.onTick(status);
    view.open(0);
    const auto enabledMatchTable = [&](bool busy) {
        for (const MediaButton& button : mediaButtons()) {
            EXPECT_EQ(IsWindowEnabled(view.window()->button(button.id)) != FALSE,
                      mediaButtonEnabled(button.id, manager.currentDrive(), status, busy))
                << button.id << (busy ? " busy" : "");
        }
    };
    enabledMatchTable(false);
    EXPECT_EQ(getWindowText(view.window()->button(2022)), L"Protection: On");
    view.open(2);  // starts a listing: busy
    enabledMatchTable(true);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(view.window()->hwnd(), media_control::Progress)));
    answer(MediaResult{true, L"", {}, "C:\\", 0});
    enabledMatchTable(false);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(view.window()->hwnd(), media_control::Progress)));
    EXPECT_EQ(getWindowText(view.window()->button(2031)), L"Add Program...");
    EXPECT_EQ(getWindowText(GetDlgItem(view.window()->hwnd(), media_control::Hint)), mediamanagertext::kReady);
}

TEST_F(MediaWindowTest, DriveButtonsOpenTheirDriveAndUpAFolderListsTheParent)
{
    view.open(0);
    HWND hwnd = view.window()->hwnd();
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(2011, BN_DBLCLK), reinterpret_cast<LPARAM>(view.window()->button(2011)));
    EXPECT_TRUE(requests.empty()) << "a notification other than 0 is ignored";
    SendMessageW(hwnd, WM_COMMAND, 2011, 0);
    EXPECT_EQ(manager.currentDrive(), 2);
    ASSERT_EQ(requests.size(), 1u);
    answer(MediaResult{true, L"", {}, "C:\\GAMES", 0});
    SendMessageW(hwnd, WM_COMMAND, 2028, 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().dosPath, "C:\\");
    answer(MediaResult{true, L"", {}, "C:\\", 0});
    SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "Esc hides the window";
}

TEST_F(MediaWindowTest, DirectCommandsSendTheirRequestAndAreRefusedWhileBusy)
{
    manager.onTick(status);
    view.open(0);
    HWND hwnd = view.window()->hwnd();
    SendMessageW(hwnd, WM_COMMAND, 2022, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::SetWriteProtection);
    EXPECT_EQ(requests[0].drive, 0);
    EXPECT_FALSE(requests[0].enabled) << "A: is read-only: protection goes off";

    std::wstring shown;
    windowtest::PanelScript script({[&](HWND panel) {
        shown = getWindowText(GetDlgItem(panel, kChoiceTextId));
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    SendMessageW(hwnd, WM_COMMAND, 2006, 0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, mediacommandtext::kBusy);
    EXPECT_EQ(requests.size(), 1u);

    answer(MediaResult{true, L"Write protection is off.", {}, {}, 0});
    SendMessageW(hwnd, WM_COMMAND, 2006, 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, MediaRequestKind::EjectFloppy);
}

TEST_F(MediaWindowTest, NewFloppyAsksForTheSizeAndCancelStartsNothing)
{
    view.open(1);
    HWND hwnd = view.window()->hwnd();
    windowtest::PanelScript cancel({[](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); }});
    SendMessageW(hwnd, WM_COMMAND, 2021, 0);
    EXPECT_TRUE(cancel.finished());
    EXPECT_TRUE(requests.empty());

    windowtest::PanelScript choose({[](HWND panel) { SendMessageW(GetDlgItem(panel, 102), BM_CLICK, 0, 0); }});
    SendMessageW(hwnd, WM_COMMAND, 2021, 0);
    EXPECT_TRUE(choose.finished());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::NewBlankFloppy);
    EXPECT_EQ(requests[0].drive, 1);
    EXPECT_EQ(requests[0].blankCapacity, 737280u);
}

}  // namespace
#endif
