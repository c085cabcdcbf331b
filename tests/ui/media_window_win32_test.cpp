// The Drives and Media window for real, over a media manager whose session is the test:
// made on first use and hidden (not destroyed) on close, its controls where the layout
// table puts them at several sizes and on each tab, buttons enabled by the table, the
// folder list, and the drive buttons and Up a Folder turned into listings. Its faults:
// controls that cannot be made, errors in its window procedure. Pickers and the first-run
// hint over the disabled window chain, and the question after a failed close-time flush.
#ifdef _WIN32
#include "ui/media/media_window_win32.h"
#include "ui/media/media_manager_view_win32.h"
#include "ui/media/media_window_state.h"
#include "ui/panels/panel_theme_win32.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/media_view_fixture.h"
#include "tests/ui/panel_script.h"
#include "tests/ui/window_test_support.h"
#include "ui/main_window_win32.h"
#include "ui/media/media_commands.h"
#include "ui/panels/choice_panel_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <deque>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using windowtest::childRect;

// RECT has no equality operator, so window rectangles are converted before they are compared with
// the layout.
PixelRect pixelRect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Both helpers use view.window(), which is null until the view is first opened, so a test must
// call view.open before either of them.
class MediaWindowTest : public windowtest::MediaViewFixture {
protected:
    // SetWindowPos takes the outer size, so the wanted client area is first grown by the frame
    // that the window's own styles call for. Position, z-order and activation are left alone.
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
        // Setting the selection from code does not make a tab control send TCN_SELCHANGE, so the
        // notification is sent by hand; without it the window would not learn of the new tab. The
        // cast above requires the values of MediaTab to follow the order of the tabs.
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
    // The fixture fulfils the promise and then ticks the manager, and it is in that tick that the
    // listing reaches the window. The rows can therefore be checked straight away, with no message
    // loop.
    answer(MediaResult{true, L"", {{"GAMES", true, 0, 0, 0}, {"AUTOEXEC.BAT", false, 12, 0x21, 0}}, "C:\\", 0});
    HWND list = GetDlgItem(hwnd, media_control::List);
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    wchar_t cell[64] = {};
    // Row 1 is AUTOEXEC.BAT and column 2 is the size, after name and type.
    ListView_GetItemText(list, 1, 2, cell, 64);
    EXPECT_STREQ(cell, L"12");

    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindow(hwnd)) << "hidden, not destroyed";
    EXPECT_EQ(view.dialogOwner(), owner.hwnd);

    // Reopening on another drive has to drop the rows left from C: and move the checked drive
    // button, since the window and its controls are the same ones as before.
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
        // The width must come out exactly as asked, but the height passed to the layout below is
        // the one the window really got. A height that the system limits, as may happen with 900
        // on a small screen, therefore still gives a matching expectation.
        ASSERT_EQ(client.right, width);
        for (MediaTab tab : {MediaTab::MountImport, MediaTab::Files, MediaTab::DiskTools}) {
            selectTab(tab);
            SCOPED_TRACE(std::to_string(width) + " tab " + std::to_string(static_cast<int>(tab)));
            // The expectation is computed for 96 dpi, so it holds for a window that lays itself
            // out at that dpi.
            const MediaWindowLayout expected = mediaWindowLayout(width, client.bottom, 96, tab);
            EXPECT_EQ(pixelRect(childRect(GetDlgItem(hwnd, media_control::List))), expected.list);
            EXPECT_EQ(pixelRect(childRect(GetDlgItem(hwnd, media_control::Hint))), expected.hint);
            for (size_t i = 0; i < kMediaButtonCount; ++i) {
                HWND button = view.window()->button(mediaButtons()[i].id);
                // The layout marks a button of another tab by zero width. Such a button only has
                // to be invisible, and its position is not compared.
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
    // Reads the current drive from the manager at each call, so the same check serves A: and later
    // C:. The status it passes is the one given to the manager in onTick; changing it without
    // another tick would compare two different states.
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
    // Taking the answer ends the busy state, so the buttons, the progress bar and the hint must
    // all return to idle within this one tick.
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
    // The high word of wParam carries the notification code. BN_DBLCLK must not open the drive,
    // whereas the plain 2011 sent next has a high word of 0, which is BN_CLICKED.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(2011, BN_DBLCLK), reinterpret_cast<LPARAM>(view.window()->button(2011)));
    EXPECT_TRUE(requests.empty()) << "a notification other than 0 is ignored";
    SendMessageW(hwnd, WM_COMMAND, 2011, 0);
    EXPECT_EQ(manager.currentDrive(), 2);
    ASSERT_EQ(requests.size(), 1u);
    // The answer names C:\GAMES as the folder listed, and Up a Folder starts from that name, so
    // the next request asks for C:\.
    answer(MediaResult{true, L"", {}, "C:\\GAMES", 0});
    SendMessageW(hwnd, WM_COMMAND, 2028, 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().dosPath, "C:\\");
    answer(MediaResult{true, L"", {}, "C:\\", 0});
    // IDCANCEL is the command that Windows dialog keyboard handling produces for Esc.
    SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "Esc hides the window";
}

TEST_F(MediaWindowTest, DirectCommandsSendTheirRequestAndAreRefusedWhileBusy)
{
    manager.onTick(status);
    view.open(0);
    HWND hwnd = view.window()->hwnd();
    // This request is deliberately left unanswered, which keeps the manager busy for the eject
    // attempt below.
    SendMessageW(hwnd, WM_COMMAND, 2022, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::SetWriteProtection);
    EXPECT_EQ(requests[0].drive, kDriveA);
    EXPECT_FALSE(requests[0].enabled) << "A: is read-only: protection goes off";

    std::wstring shown;
    // The script has to exist before the command is sent: SendMessageW does not return until the
    // handler is done, and the handler shows a panel that waits for an answer.
    windowtest::PanelScript script({[&](HWND panel) {
        shown = getWindowText(GetDlgItem(panel, kChoiceTextId));
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    SendMessageW(hwnd, WM_COMMAND, 2006, 0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, mediacommandtext::kBusy);
    // The eject was refused and not queued: the count stays at 1, and the command has to be sent
    // again once the first request is answered.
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
    // Closing the panel counts as cancelling, so no request may be made.
    windowtest::PanelScript cancel({[](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); }});
    SendMessageW(hwnd, WM_COMMAND, 2021, 0);
    EXPECT_TRUE(cancel.finished());
    EXPECT_TRUE(requests.empty());

    // Button 102 of the size panel stands for 737280 bytes, which is 720 * 1024. The request must
    // carry that capacity and the drive the window was opened on.
    windowtest::PanelScript choose({[](HWND panel) { SendMessageW(GetDlgItem(panel, 102), BM_CLICK, 0, 0); }});
    SendMessageW(hwnd, WM_COMMAND, 2021, 0);
    EXPECT_TRUE(choose.finished());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::NewBlankFloppy);
    EXPECT_EQ(requests[0].drive, kDriveB);
    EXPECT_EQ(requests[0].blankCapacity, 737280u);
}

TEST_F(MediaWindowTest, AControlThatCannotBeMadeLeavesNoWindowBehind)
{
    // The checks below look for leftovers by window class, so they mean something only if no such
    // window exists at the start. An earlier test that leaked one would stop this test here.
    ASSERT_EQ(FindWindowW(kMediaWindowClass, nullptr), nullptr);
    // The explicit int32_t conversions give the three list elements one type, which the range-for
    // over a braced list needs.
    for (const int32_t failing : {2004, int32_t{media_control::List}, int32_t{media_control::Progress}}) {
        SCOPED_TRACE(failing);
        int32_t made = 0;
        const auto makeChild = [&](DWORD extended, const wchar_t* className, const std::wstring& text, DWORD style,
                                   HWND parent, int32_t id) -> HWND {
            // A null handle stands for a failed creation. The other controls are really made, so
            // the window has live children to clean up when the failure comes.
            if (id == failing)
                return nullptr;
            ++made;
            return makeChildWindow(extended, className, text, style, parent, id);
        };
        // C++ does not run the destructor of an object whose constructor throws, so the
        // constructor itself has to see that the half-built window is destroyed.
        EXPECT_THROW(MediaWindow(owner.hwnd, manager, {}, makeChild), std::runtime_error);
        EXPECT_EQ(FindWindowW(kMediaWindowClass, nullptr), nullptr) << "after " << made << " controls";
    }
}

TEST_F(MediaWindowTest, ErrorsInTheWindowProcedureAreShownAndNeverLeaveIt)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::wstring shown;
    };
    // The second case throws an int, which a handler for std::exception does not catch. It has no
    // message to show, so a fixed text is expected.
    const Case cases[] = {
        {"standard", [] { throw std::runtime_error("The list is gone."); }, L"The list is gone."},
        {"non-standard", [] { throw 42; }, L"Unexpected internal error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is built directly, without the view, so that its command callback can be one
        // that throws. Sending 2006 below runs that callback inside the window procedure.
        MediaWindow window(owner.hwnd, manager, [&](int32_t) { c.fail(); });
        std::wstring shown;
        windowtest::PanelScript script({[&](HWND panel) {
            shown = getWindowText(GetDlgItem(panel, kChoiceTextId));
            PostMessageW(panel, WM_CLOSE, 0, 0);
        }});
        bool escaped = false;
        // An exception must not pass through the system code that calls a window procedure.
        // Catching it here turns an escape into a failed expectation, where the surrounding frames
        // let it get this far.
        try {
            SendMessageW(window.hwnd(), WM_COMMAND, 2006, 0);
        } catch (...) {
            escaped = true;
        }
        EXPECT_FALSE(escaped);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shown, c.shown);
    }
}

// A picker leaves nothing under it live: no second media command can start beneath it.
TEST_F(MediaWindowTest, PickersRunOverTheDisabledWindowChainAndABusyPickIsRefusedAloud)
{
    manager.onTick(status);
    view.open(2);
    answer(MediaResult{true, L"", {}, "C:\\", 0});
    HWND media = view.window()->hwnd();
    struct Seen {
        bool mediaEnabled = true;
        bool ownerEnabled = true;
    };
    std::vector<Seen> seen;
    // Runs from pickerHook while the scripted picker is open, since the enabled states are
    // restored by the time the command returns.
    const auto record = [&] {
        seen.push_back({IsWindowEnabled(media) != FALSE, IsWindowEnabled(owner.hwnd) != FALSE});
    };
    // The scripted answers are still empty, so each picker counts as cancelled and starts no
    // request that would make the next command busy.
    for (const int32_t command : {2009, 2008, 2015}) {
        SCOPED_TRACE(command);
        seen.clear();
        pickerHook = record;
        SendMessageW(media, WM_COMMAND, command, 0);
        // Exactly one picker must have opened for the command. This also protects the seen[0]
        // reads below from an empty vector.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].mediaEnabled);
        EXPECT_FALSE(seen[0].ownerEnabled) << "the main window took input under the picker";
        EXPECT_TRUE(IsWindowEnabled(media));
        EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    }

    // A request that started meanwhile refuses the pick with the busy message.
    pickerHook = [&] { manager.refreshFolder(); };
    // The scripted picker runs the hook before it returns this path, so the manager is idle when
    // the picker opens and busy when the pick arrives. A busy check made only before opening the
    // picker would miss it.
    openFilesAnswer = {L"C:\\downloads\\game.zip"};
    std::wstring shown;
    windowtest::PanelScript script({[&](HWND panel) {
        shown = getWindowText(GetDlgItem(panel, kChoiceTextId));
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    SendMessageW(media, WM_COMMAND, 2010, 0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, mediamanagertext::kBusy);
}

// A thread timer finds the first-run hint's message box, notes what is enabled under it and
// answers it.
struct MessageBoxWatch {
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        // A plain function pointer without captures is needed for the timer and for the
        // enumeration alike, so both reach the watch through the static current. Only windows of
        // this thread are searched, which leaves out message boxes of other programs.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                // #32770 is the system's dialog class, which message boxes use. Other windows and
                // hidden dialogs are passed over, and TRUE continues the search.
                if (std::wstring(name) != L"#32770" || !IsWindowVisible(window))
                    return TRUE;
                current->owner = GetWindow(window, GW_OWNER);
                for (HWND watched : current->watched)
                    current->enabledUnder.push_back(IsWindowEnabled(watched) != FALSE);
                // The answer is posted so that the box closes after this callback has returned.
                // Posted messages are fetched before WM_TIMER, so the box gets its OK before
                // another tick could record the windows twice. Returning FALSE then ends the
                // enumeration.
                PostMessageW(window, WM_COMMAND, IDOK, 0);
                return FALSE;
            },
            0);
    }
    explicit MessageBoxWatch(std::vector<HWND> windows) : watched(std::move(windows))
    {
        // Set before the timer starts, because the callback uses current without a null check.
        // There is one such pointer, so two watches must not be alive at once.
        current = this;
        // With no window given, SetTimer picks the id itself, and the returned value is the one
        // KillTimer needs. The ticks are dispatched by the message box's own message loop.
        timer = SetTimer(nullptr, 0, 20, &MessageBoxWatch::onTimer);
    }
    ~MessageBoxWatch()
    {
        KillTimer(nullptr, timer);
        current = nullptr;
    }
    static inline MessageBoxWatch* current = nullptr;
    std::vector<HWND> watched;
    std::vector<bool> enabledUnder;  // for each watched window, once the box showed
    HWND owner = nullptr;
    UINT_PTR timer = 0;
};

TEST_F(MediaWindowTest, TheFirstRunHintDisablesTheWindowChainAsAPanelDoes)
{
    // The view gets a fresh data folder, so the hint is still pending there. Being declared first,
    // the folder also outlives the view that uses it.
    testsupport::TempDir data;
    MediaManagerWindowsView hintView(owner.hwnd, testsupport::widePath(data.path()), MediaViewHooks{});
    hintView.attach(&manager);
    hintView.open(0);
    HWND media = hintView.window()->hwnd();
    // Must be in place before the hint is shown, since that call returns only after the box has
    // been answered, and it is this watch that answers it.
    MessageBoxWatch watch({media, owner.hwnd});
    hintView.showFirstRunHint();
    // If no box appeared, enabledUnder is empty and the indexed reads below would be out of range,
    // so the test stops here.
    ASSERT_EQ(watch.enabledUnder.size(), 2u) << "the message box never showed";
    EXPECT_EQ(watch.owner, media) << "owned by the Drives and Media window on show";
    EXPECT_FALSE(watch.enabledUnder[0]);
    EXPECT_FALSE(watch.enabledUnder[1]) << "the main window took input under the message box";
    EXPECT_TRUE(IsWindowEnabled(media));
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    // Showing the hint also records it in the data folder, so it is no longer pending there.
    EXPECT_FALSE(mediaHintPending(testsupport::widePath(data.path())));
}

// Keep open and close without saving, each after a failed close-time flush.
TEST_F(MediaWindowTest, AFailedCloseFlushOffersBothChoicesAndEachDoesWhatItSays)
{
    // Runs one whole close attempt: it requests the close, fails the flush, and clicks the given
    // choice from the script. The title, text and button captions are collected while the panel is
    // up, because its controls are gone afterwards.
    const auto closeAndFail = [&](CloseFailedAnswer choice) {
        std::wstring title;
        std::wstring text;
        std::vector<std::wstring> buttons;
        windowtest::PanelScript script({[&](HWND panel) {
            title = getWindowText(panel);
            text = getWindowText(GetDlgItem(panel, kChoiceTextId));
            for (CloseFailedAnswer answer : {CloseFailedAnswer::CloseWithoutSaving, CloseFailedAnswer::KeepOpen})
                buttons.push_back(getWindowText(GetDlgItem(panel, choiceId(answer))));
            SendMessageW(GetDlgItem(panel, choiceId(choice)), BM_CLICK, 0, 0);
        }});
        EXPECT_TRUE(manager.requestClose());
        // The failed result is taken in the tick inside answer, and the question is asked there
        // too, so the script has finished when this returns.
        answer(MediaResult{false, L"C: could not be written: the disk is full.", {}, {}, 0});
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(title, kCloseFailedTitle);
        // rfind with position 0 can match only at the very start, so this checks that the flush
        // error comes first, followed by a blank line and whatever explanation comes after.
        EXPECT_EQ(text.rfind(L"C: could not be written: the disk is full.\r\n\r\n", 0), 0u) << text;
        EXPECT_EQ(buttons, (std::vector<std::wstring>{L"Close without saving", L"Keep Oxbrin open"}));
        // Either choice ends the closing state, which also lets the second attempt below begin
        // with a new requestClose.
        EXPECT_FALSE(manager.closing());
    };
    const auto closeRequest = [&]() -> std::optional<WPARAM> {
        MSG message{};
        const UINT finish = static_cast<UINT>(AppMessage::FinishClose);
        // Looks for this one message on the owner window without waiting and removes it, so a
        // request seen once cannot be counted again. An empty result means that no close was
        // posted.
        if (PeekMessageW(&message, owner.hwnd, finish, finish, PM_REMOVE) == FALSE)
            return std::nullopt;
        return message.wParam;
    };

    // Keeping open runs first and must post nothing; a message found after the second attempt can
    // then come only from closing without saving.
    closeAndFail(CloseFailedAnswer::KeepOpen);
    EXPECT_EQ(closeRequest(), std::nullopt) << "kept open";
    closeAndFail(CloseFailedAnswer::CloseWithoutSaving);
    // The choice travels in wParam, so the value is compared and not just the arrival of the
    // message.
    EXPECT_EQ(closeRequest(), std::optional<WPARAM>(kCloseWithoutSaving));
}

}  // namespace
#endif
