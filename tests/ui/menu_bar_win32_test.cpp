// The Windows menu bar built from its model and refreshed from it, read back in-process.
#ifdef _WIN32
#include "ui/menu_bar_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is a copy and outlives the buffer it was read into. The submenu handle is only
// borrowed, as it still belongs to the menu that was read.
struct ReadItem {
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    std::wstring text;
    HMENU sub = nullptr;
};

// Reading by position reaches separators and popups as well, which need not have an id of their
// own.
ReadItem readItem(HMENU menu, UINT position)
{
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    // Windows uses cbSize to recognise the structure's version, so it must be set before the call.
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    // One less than the buffer's length, which keeps the last zero of the cleared array as a
    // terminator. A longer text would come back cut and fail the comparison.
    info.cch = 255;
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
    return {info.wID, info.fType, info.fState, text, info.hSubMenu};
}

// Every entry of the Windows menu matches the model: text, id, kind, check and enable state.
void expectMenuMatches(HMENU menu, const std::vector<MenuItem>& model, const std::wstring& where)
{
    // The count is asserted first, so the loop never asks for a position that one side does not
    // have. On failure only this call returns; the caller goes on with its next entry.
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(model.size())) << where;
    for (UINT i = 0; i < model.size(); ++i) {
        const MenuItem& want = model[i];
        const ReadItem got = readItem(menu, i);
        const std::wstring here = where + L" / " + (want.text.empty() ? L"separator" : want.text);
        // The trace lasts for one pass of the loop and nests through the recursion, so a failure
        // deep in a submenu reports its full path.
        SCOPED_TRACE(std::string(here.begin(), here.end()));
        // For a separator only its type is compared, since it has no text, mark or command to
        // match.
        if (want.kind == MenuItemKind::Separator) {
            EXPECT_TRUE(got.type & MFT_SEPARATOR);
            continue;
        }
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ((got.state & MFS_CHECKED) != 0, want.checked);
        EXPECT_EQ((got.state & MFS_DISABLED) == 0, want.enabled);
        // This flag sets the shape of the mark, not whether it is shown, so it is expected on
        // unchecked radio entries too.
        EXPECT_EQ((got.type & MFT_RADIOCHECK) != 0, want.kind == MenuItemKind::Radio);
        // A popup is compared through its submenu, and its id is left out. Every other entry must
        // have no submenu and must carry the model's id.
        if (want.kind == MenuItemKind::Popup) {
            ASSERT_NE(got.sub, nullptr);
            expectMenuMatches(got.sub, want.children, here);
        } else {
            EXPECT_EQ(got.sub, nullptr);
            EXPECT_EQ(got.id, static_cast<UINT>(want.id));
        }
    }
}

const MenuBarState kRunning{};
// The paused and fatal states differ in every field, so going from one to the other changes
// everything the state can influence.
const MenuBarState kPaused{true, false, true, false, false, false, ProcessorModel::Cpu80286, 25};
const MenuBarState kFatal{false, true, false, true, true, true, ProcessorModel::Cpu80486, 100};

TEST(MenuBarWin32, BuildsEveryEntryInEachMachineState)
{
    for (const MenuBarState& state : {kRunning, kPaused, kFatal}) {
        MenuBar bar(menuBarModel(state));
        ASSERT_NE(bar.handle(), nullptr);
        expectMenuMatches(bar.handle(), menuBarModel(state), L"bar");
    }
}

TEST(MenuBarWin32, UpdatesFollowTheStateThroughEveryTransition)
{
    MenuBar bar(menuBarModel(kRunning));
    // One bar takes all the updates, so each starts from the marks and texts the last one left. A
    // mark that is set but not cleared again would show up here.
    for (const MenuBarState& state : {kPaused, kFatal, kRunning, kFatal, kPaused}) {
        bar.update(menuBarModel(state));
        expectMenuMatches(bar.handle(), menuBarModel(state), L"bar");
    }

    // By command, as the window and the self-test look entries up.
    bar.update(menuBarModel(kPaused));
    wchar_t text[64] = {};
    ASSERT_GT(GetMenuStringW(bar.handle(), 101, text, 64, MF_BYCOMMAND), 0);
    EXPECT_EQ(std::wstring(text), L"&Resume");
    // The paused state has a Cpu80286 and volume 25, so 124 and 104 carry the marks and 123 has
    // lost the one it had in the running state.
    EXPECT_EQ(GetMenuState(bar.handle(), 124, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(bar.handle(), 123, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(bar.handle(), 104, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(bar.handle(), 2020, MF_BYCOMMAND) & MF_CHECKED, 0u);
    for (UINT id = 101; id <= 126; ++id) {
        // These three ids are not in the bar, and GetMenuState reports that as -1. That value has
        // all bits set, so a missing entry would also fail the MF_DISABLED test below.
        if (id == 107 || id == 119 || id == 120) {
            EXPECT_EQ(GetMenuState(bar.handle(), id, MF_BYCOMMAND), static_cast<UINT>(-1)) << id;
        } else {
            EXPECT_EQ(GetMenuState(bar.handle(), id, MF_BYCOMMAND) & MF_DISABLED, 0u) << id;
        }
    }
}

TEST(MenuBarWin32, SurvivesTheWindowWhenDetachedFirst)
{
    MenuBar bar(menuBarModel(kRunning));
    HWND window = CreateWindowExW(0, L"STATIC", L"menu host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetMenu(window, bar.handle()));
    EXPECT_EQ(GetMenu(window), bar.handle());
    // DestroyWindow also destroys the menu attached to the window. Without this detach the handle
    // would be dead, and the checks below would work on a menu that no longer exists.
    SetMenu(window, nullptr);
    DestroyWindow(window);
    EXPECT_TRUE(IsMenu(bar.handle()));
    bar.update(menuBarModel(kPaused));
    expectMenuMatches(bar.handle(), menuBarModel(kPaused), L"bar");
}

}  // namespace
#endif  // _WIN32
