// The smaller media actions through the Drives and Media window, with every panel answered
// by a script: new folder, rename and delete (cancels, no selection, a non-ASCII name, the
// restart declined), exports into a new Windows folder, disk image copies, drive
// information, the launch hint, the recent list and the list header's custom draw; the
// file checks of remembered paths off the window's thread.
#ifdef _WIN32
#include "ui/media/media_manager_view_win32.h"

#include "host/utf8.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/media_view_fixture.h"
#include "tests/ui/panel_script.h"
#include "tests/ui/window_test_support.h"
#include "ui/media/media_item_texts.h"
#include "ui/media/media_texts.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/text_prompt_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using windowtest::PanelStep;

// What one panel showed: its title and its text (a prompt's default text).
struct PanelSeen {
    std::wstring title;
    std::wstring text;
    // Member-wise equality lets a test compare the whole sequence of panels in one expectation.
    bool operator==(const PanelSeen&) const = default;
};

// Windows text controls may break lines with a carriage return and a line feed, while the expected
// texts use the line feed alone. Both sides go through here before they are compared.
std::wstring withoutCarriageReturns(std::wstring text)
{
    std::erase(text, L'\r');
    return text;
}

// Commands of the view end up as entries in `requests`, and a test plays the other side by passing
// a result to answer(). Panels are handled by steps built with see, choose, cancel and type, which
// record what was shown in `seen` before they act. Commands that open panels go through run(),
// because the script has to be waiting before the command starts.
class MediaItemsTest : public windowtest::MediaViewFixture {
protected:
    // The window on C: showing `folder` with `entries`.
    void showFolder(const std::string& folder, std::vector<DosDirEntry> entries)
    {
        // The status has to reach the manager before the window opens. Opening C: asks for a
        // listing, which is answered here with the wanted folder. That request is then dropped, so
        // the first request of the command under test is requests[0]. The `seen` list is left
        // alone; tests that reuse the window clear it themselves.
        manager.onTick(status);
        view.open(2);
        answer(MediaResult{true, L"", std::move(entries), folder, 0});
        requests.clear();
        promises.clear();
    }

    // Looked up through the view's window on every call, so the window must already be open.
    HWND list() const { return GetDlgItem(view.window()->hwnd(), media_control::List); }

    void selectRow(int row)
    {
        // Index -1 addresses every row, so the old selection is cleared first; a negative `row`
        // then leaves nothing selected.
        ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
        if (row >= 0)
            ListView_SetItemState(list(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    std::wstring cell(int row, int column) const
    {
        // The buffer bounds the comparison: text beyond 259 characters would be cut off.
        wchar_t text[260] = {};
        ListView_GetItemText(list(), row, column, text, 260);
        return text;
    }

    // Answers the outstanding request while one panel (the result's message) is closed.
    void answerShowing(MediaResult result)
    {
        // The script is set up before the answer because the message panel appears while the
        // answer is being handled.
        windowtest::PanelScript script({choose(1)});
        answer(std::move(result));
        EXPECT_TRUE(script.finished());
    }

    // Runs a command while the script answers its panels; false when a panel was left.
    bool run(int32_t id, std::vector<PanelStep> steps)
    {
        // The script must exist before the command runs, since the panels open and are answered
        // during onCommand. A step that no panel used up makes the result false as well, so the
        // number of steps also states how many panels are expected.
        windowtest::PanelScript script(std::move(steps));
        view.onCommand(id);
        return script.finished() && !script.timedOut();
    }

    // The prompt's explanation: the static below its header.
    static std::wstring explanation(HWND panel)
    {
        // Relies on the order in which the prompt creates its controls: the header is the first
        // child and the explanation comes right after it.
        return getWindowText(GetWindow(GetWindow(panel, GW_CHILD), GW_HWNDNEXT));
    }

    // Wraps an action so that the panel's title and text are recorded first; once the action has
    // run, the panel may be gone. The action is captured by value because the step runs long after
    // this call has returned.
    PanelStep see(const std::function<void(HWND)>& then)
    {
        return [this, then](HWND panel) {
            // The edit control tells the two kinds of panel apart: a prompt has one and its
            // default text is recorded, otherwise the choice panel's text is taken.
            HWND edit = GetDlgItem(panel, kPromptEditId);
            HWND text = edit != nullptr ? edit : GetDlgItem(panel, kChoiceTextId);
            seen.push_back({getWindowText(panel), withoutCarriageReturns(getWindowText(text))});
            then(panel);
        };
    }
    // Clicks the button with this id. Id 1 serves both as the accepting choice of a question and
    // as the button that closes a message.
    PanelStep choose(int32_t id)
    {
        return see([id](HWND panel) { SendMessageW(GetDlgItem(panel, id), BM_CLICK, 0, 0); });
    }
    // The close message is posted, so the panel handles it in its own message loop after this step
    // has returned.
    PanelStep cancel()
    {
        return see([](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); });
    }
    // Replaces the whole default text before OK is pressed; the record made by see() still holds
    // the default.
    PanelStep type(const std::wstring& text)
    {
        return see([text](HWND panel) {
            SetWindowTextW(GetDlgItem(panel, kPromptEditId), text.c_str());
            SendMessageW(GetDlgItem(panel, IDOK), BM_CLICK, 0, 0);
        });
    }

    // Panels in the order they appeared, across several commands, until a test clears the list.
    std::vector<PanelSeen> seen;
    // Row 0 is a folder and row 1 a program, which is what the row numbers in the tests refer to.
    const std::vector<DosDirEntry> games{{"DOOM", true, 0, 0, 0}, {"GAME.EXE", false, 4096, 0, 0}};
};

// The last question before a change to C:, stripped in the same way as the recorded texts so that
// the two can be equal.
const PanelSeen kRestartQuestion{L"Change C: contents", withoutCarriageReturns(kRestartText)};
const wchar_t kDosNameHelp[] = L"Use a DOS 8.3 name. Existing names will not be overwritten.";

TEST_F(MediaItemsTest, NewFolderAsksTheNameAndTheRestartThenListsTheFolderAgain)
{
    showFolder("C:\\GAMES", games);
    // A file is selected on purpose: the request below must still name the folder on show and not
    // this item.
    selectRow(1);
    ASSERT_TRUE(run(2024, {type(L"SAVES"), choose(1)}));
    EXPECT_EQ(seen, (std::vector<PanelSeen>{{L"New DOS folder", L"NEWFOLD"}, kRestartQuestion}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::ModifyEntry);
    EXPECT_EQ(requests[0].dosOperation, DosItemOperation::NewFolder);
    EXPECT_EQ(requests[0].dosPath, "C:\\GAMES") << "a new folder goes into the folder on show";
    EXPECT_EQ(requests[0].dosName, "SAVES");
    EXPECT_EQ(requests[0].drive, kDriveC);

    answer(MediaResult{true, L"Folder created.", {}, {}, 1});
    // A successful change is followed by a new listing of the same folder, so that the window
    // shows the result.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, MediaRequestKind::ListFolder);
    EXPECT_EQ(requests[1].dosPath, "C:\\GAMES");

    // Cancelling the name or declining the restart sends nothing.
    answer(MediaResult{true, L"", games, "C:\\GAMES", 0});
    // The first run stops at the name and the second at the restart question. The request count
    // stays at 2, the change and the listing from above.
    ASSERT_TRUE(run(2024, {cancel()}));
    ASSERT_TRUE(run(2024, {type(L"SAVES"), cancel()}));
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(MediaItemsTest, ARefusedNameBringsItsDialogBackWithTheReasonBeforeAnyRestartQuestion)
{
    struct Case {
        int32_t command;
        int row;  // selected for a rename
        const wchar_t* typed;
        const wchar_t* reason;
    };
    const PanelSeen newFolder{L"New DOS folder", L"NEWFOLD"};
    const PanelSeen rename{L"Rename DOS item", L"GAME.EXE"};
    // The duplicate check ignores case: "doom" collides with DOOM. SAVED.GAMES fails because its
    // extension has five letters, and MY GAME.EXE because of the space. The rename cases use row
    // 1, GAME.EXE, whose new name collides with the folder DOOM.
    for (const Case& c : {Case{2024, -1, L"doom", L"That DOS name already exists."},
                          Case{2024, -1, L"Game.Exe", L"That DOS name already exists."},
                          Case{2024, -1, L"SAVED.GAMES", L"Names must have up to 8 letters and a 3-letter extension."},
                          Case{2024, -1, L"", L"Enter a DOS 8.3 file or folder name."},
                          Case{2025, 1, L"DOOM", L"That DOS name already exists."},
                          Case{2025, 1, L"MY GAME.EXE", L"Use a DOS 8.3 name without slashes or spaces."}}) {
        // The typed name in UTF-8 labels the failures, as the messages are narrow text.
        const std::string name = util_utf8_from_wide(c.typed);
        // Opening the folder again empties `requests`, so the count of 1 below belongs to this
        // case alone.
        showFolder("C:\\GAMES", games);
        selectRow(c.row);
        seen.clear();
        std::wstring explanationShown;
        // Three panels are expected: the refused name, the same dialog again, and the restart
        // question. The middle step reads the explanation before it enters a valid name, since the
        // panel closes on OK.
        ASSERT_TRUE(run(c.command, {type(c.typed), see([&](HWND panel) {
                                        explanationShown = explanation(panel);
                                        SetWindowTextW(GetDlgItem(panel, kPromptEditId), L"SAVES");
                                        SendMessageW(GetDlgItem(panel, IDOK), BM_CLICK, 0, 0);
                                    }),
                                    choose(1)}))
            << name;
        const PanelSeen first = c.command == 2024 ? newFolder : rename;
        // The second panel holds the refused text and not the original default, so the user can
        // correct it instead of starting over.
        EXPECT_EQ(seen, (std::vector<PanelSeen>{first, {first.title, c.typed}, kRestartQuestion}))
            << name << ": the dialog again, with the text as typed, then the restart";
        // The reason is put in front of the usual help with one space between them, so the rules
        // remain visible.
        EXPECT_EQ(explanationShown, std::wstring(c.reason) + L" " + kDosNameHelp) << name;
        ASSERT_EQ(requests.size(), 1u) << name;
        EXPECT_EQ(requests[0].dosName, "SAVES") << name;
        // Completes the change before the next case opens the folder again.
        answer(MediaResult{true, L"", {}, {}, 1});
    }
}

TEST_F(MediaItemsTest, RenameAndDeleteWithoutASelectionAskForOne)
{
    showFolder("C:\\GAMES", games);
    // No row has been selected since the folder was shown, so rename (2025) and delete (2026) both
    // end with the message and ask no name or restart.
    for (int32_t id : {2025, 2026}) {
        seen.clear();
        ASSERT_TRUE(run(id, {choose(1)})) << id;
        EXPECT_EQ(seen, (std::vector<PanelSeen>{{L"Oxbrin Media", mediaitemtext::kSelectItemFirst}})) << id;
    }
    EXPECT_TRUE(requests.empty());
}

TEST_F(MediaItemsTest, RenameActsOnTheItemChosenAtTheStartAndRefusesNonAsciiNames)
{
    showFolder("C:\\GAMES", games);
    selectRow(0);
    // A letter outside ASCII ends the command with a message. Unlike the refusals in the test
    // above, the dialog does not come back and no restart is asked.
    ASSERT_TRUE(run(2025, {type(L"CAF\u00C9"), choose(1)}));
    EXPECT_EQ(seen, (std::vector<PanelSeen>{{L"Rename DOS item", L"DOOM"},
                                            {L"Oxbrin Media", L"Use ASCII DOS names in the destination path."}}));
    EXPECT_TRUE(requests.empty());

    seen.clear();
    ASSERT_TRUE(run(2025, {type(L"DOOM2"), cancel()}));
    EXPECT_EQ(seen.back(), kRestartQuestion);
    EXPECT_TRUE(requests.empty()) << "the restart was declined";

    // The selection moves while the name is asked: the item named at the start is renamed.
    ASSERT_TRUE(run(2025, {see([&](HWND panel) {
                               // Moves the selection to GAME.EXE while the prompt for DOOM is
                               // still open. If the view read the selection after the prompt, the
                               // request would name the wrong item.
                               selectRow(1);
                               SetWindowTextW(GetDlgItem(panel, kPromptEditId), L"DOOM2");
                               SendMessageW(GetDlgItem(panel, IDOK), BM_CLICK, 0, 0);
                           }),
                           choose(1)}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].dosOperation, DosItemOperation::Rename);
    EXPECT_EQ(requests[0].dosPath, "C:\\GAMES\\DOOM");
    EXPECT_EQ(requests[0].dosName, "DOOM2");
}

TEST_F(MediaItemsTest, DeleteAsksTwiceAndCancelStartsNothing)
{
    showFolder("C:\\", {{"GAMES", true, 0, 0, 0}, {"AUTOEXEC.BAT", false, 12, 0, 0}});
    selectRow(0);
    // The first run stops at the delete question. The second accepts it and stops at the restart,
    // which is why the delete question is recorded twice and the restart once.
    ASSERT_TRUE(run(2026, {cancel()}));
    ASSERT_TRUE(run(2026, {choose(1), cancel()}));
    EXPECT_TRUE(requests.empty());
    const PanelSeen deleteQuestion{L"Delete from C:",
                                   L"Delete the selected item and everything inside it? A backup of C: is retained."};
    EXPECT_EQ(seen, (std::vector<PanelSeen>{deleteQuestion, deleteQuestion, kRestartQuestion}));

    seen.clear();
    // Clears the selection while the question is open. Reading it afterwards would find nothing
    // selected and could fall back to the folder on show.
    ASSERT_TRUE(run(2026, {see([&](HWND panel) {
                               selectRow(-1);
                               SendMessageW(GetDlgItem(panel, 1), BM_CLICK, 0, 0);
                           }),
                           choose(1)}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].dosOperation, DosItemOperation::Delete);
    EXPECT_EQ(requests[0].dosPath, "C:\\GAMES") << "the item chosen at the start, not the folder on show";
    // A delete has no new name to carry, so the field stays empty.
    EXPECT_EQ(requests[0].dosName, "");
}

TEST_F(MediaItemsTest, ExportsGoIntoTheFirstFreeWindowsFolder)
{
    testsupport::TempDir chosen;
    // Occupied names force the search for a free one to continue: with Oxbrin-C-export and its -1
    // variant taken, the next candidate is -2, and GAMES moves on to GAMES-1.
    for (const char* taken : {"Oxbrin-C-export", "Oxbrin-C-export-1", "GAMES"})
        std::filesystem::create_directory(chosen / taken);
    folderAnswer = chosen.path().wstring();
    showFolder("C:\\", {{"GAMES", true, 0, 0, 0}, {"AUTOEXEC.BAT", false, 12, 0, 0}});

    struct Case {
        int32_t id;
        int row;
        std::string dosPath;
        std::wstring destination;
    };
    // Command 2014 exports the whole disk even with a row selected. Command 2027 exports the
    // selected item and, without a selection, the folder on show, here the root. AUTOEXEC.BAT is
    // free in the chosen folder and so gets no number. Oxbrin-C-export-2 comes up twice because
    // the request merely names the destination; nothing creates it during the test.
    const std::vector<Case> cases{{2014, 0, "C:\\", L"Oxbrin-C-export-2"},
                                  {2027, 0, "C:\\GAMES", L"GAMES-1"},
                                  {2027, 1, "C:\\AUTOEXEC.BAT", L"AUTOEXEC.BAT"},
                                  {2027, -1, "C:\\", L"Oxbrin-C-export-2"}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.dosPath);
        selectRow(each.row);
        requests.clear();
        view.onCommand(each.id);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, MediaRequestKind::ExportFiles);
        EXPECT_EQ(requests[0].drive, kDriveC);
        EXPECT_EQ(requests[0].dosPath, each.dosPath);
        EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{(chosen / each.destination).wstring()});
        // The outcome is reported in a message panel, which has to be closed before the next case
        // can run.
        answerShowing(MediaResult{true, L"The selected DOS files were exported to Windows.", {}, {}, 0});
        EXPECT_EQ(seen.back(), (PanelSeen{L"Oxbrin Media", L"The selected DOS files were exported to Windows."}));
    }
    EXPECT_EQ(pickerCalls.front(), L"Choose a Windows folder for the export");

    // Nothing selected at the root, in a folder without exports: the whole disk's name.
    testsupport::TempDir fresh;
    // The last case left no row selected, and an empty folder offers the name without a number.
    folderAnswer = fresh.path().wstring();
    requests.clear();
    view.onCommand(2027);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{(fresh / "Oxbrin-C-export").wstring()});
}

TEST_F(MediaItemsTest, ExportPickerCancelledStartsNothing)
{
    // No folder answer is set in this test, which makes the picker act as cancelled.
    showFolder("C:\\", {{"GAMES", true, 0, 0, 0}});
    selectRow(0);
    for (int32_t id : {2014, 2027})
        view.onCommand(id);
    // Both commands got as far as the picker, so the absence of requests is due to the cancel and
    // not to an earlier exit.
    EXPECT_EQ(pickerCalls.size(), 2u);
    EXPECT_TRUE(requests.empty());
}

TEST_F(MediaItemsTest, DiskImageCopiesOfferANameForTheDrive)
{
    manager.onTick(status);
    // Drive A: is on show, so the first two commands concern the floppy.
    view.open(0);
    view.onCommand(2023);
    EXPECT_TRUE(requests.empty()) << "the save picker was cancelled";
    // From here on the save picker returns a path; before this it behaved as cancelled.
    saveAnswer = L"C:\\backups\\copy.img";
    view.onCommand(2023);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::SaveDiskImage);
    EXPECT_EQ(requests[0].drive, kDriveA);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{L"C:\\backups\\copy.img"});
    answerShowing(MediaResult{true, L"The complete disk image was saved.", {}, {}, 0});

    view.onCommand(2015);  // C:, whatever drive is on show
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].drive, kDriveC);
    // Each entry is the picker's title with the suggested file name in brackets. The cancelled
    // call is recorded too, so the floppy's name appears twice.
    EXPECT_EQ(pickerCalls, (std::vector<std::wstring>{L"Export / back up disk image [Floppy-copy.img]",
                                                      L"Export / back up disk image [Floppy-copy.img]",
                                                      L"Export / back up disk image [Oxbrin-C-backup.img]"}));
}

TEST_F(MediaItemsTest, DriveInformationSummarisesTheDriveOnShow)
{
    // Replaces B: with an empty drive; together with the dirty C: this covers both forms of the
    // text.
    status.drives[1] = {u'B', DriveKind::Floppy, L"", L"", L"", false, false};
    status.drives[2].dirty = true;
    manager.onTick(status);
    view.open(1);
    ASSERT_TRUE(run(2017, {choose(1)}));
    // Switches the window from B: to C:, so the same command now describes another drive.
    showFolder("C:\\", {});
    ASSERT_TRUE(run(2017, {choose(1)}));
    EXPECT_EQ(seen, (std::vector<PanelSeen>{
                        {L"Oxbrin Media",
                         L"B: Empty - writable - click to manage media\n\nSaved working copy:\n\n\nPending writes: No"},
                        {L"Oxbrin Media",
                         L"C: HardDisk - writable - click to manage media\n\nSaved working copy:\n"
                         L"C:\\data\\HardDisk.img\n\nPending writes: Yes"}}));
    EXPECT_EQ(view.driveSummary(0), L"A: GAMES - write protected - click to manage media") << "the bays' tooltip";
}

TEST_F(MediaItemsTest, TheLaunchHintNamesTheSelectedProgram)
{
    showFolder("C:\\GAMES", games);
    selectRow(1);
    ASSERT_TRUE(run(2030, {choose(1)}));
    // Row 0 is the folder DOOM, which cannot be started, so the command asks for a program
    // instead.
    selectRow(0);
    ASSERT_TRUE(run(2030, {choose(1)}));
    EXPECT_EQ(seen, (std::vector<PanelSeen>{{L"Oxbrin Media",
                                             L"At the DOS prompt, type:\n\nCD \\GAMES\nGAME.EXE\n\n"
                                             L"This runs inside DOS, never on Windows."},
                                            {L"Oxbrin Media", L"Select an EXE, COM or BAT file."}}));
}

TEST_F(MediaItemsTest, RecentMediaOpenOnAWithoutAListingAndOpenOnlyWhatStillExists)
{
    testsupport::TempDir media;
    const std::filesystem::path zip = media / "games.zip";
    // Of the three remembered paths, this is the one that gets a file. It begins with the
    // signature of a ZIP entry, and 4 + 508 bytes make 512. The explicit length of 4 fixes how
    // many bytes of the literal are written.
    std::ofstream(zip, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(508, '\0');
    status.recentMedia[static_cast<size_t>(RecentMediaList::Archive)] = {zip.wstring()};
    status.recentMedia[static_cast<size_t>(RecentMediaList::HardDisk)] = {(media / "c.img").wstring()};
    status.recentMedia[static_cast<size_t>(RecentMediaList::Floppy)] = {(media / "moved.img").wstring()};
    manager.onTick(status);

    // The window has not been opened yet; the command for recent media has to create it.
    view.onCommand(2018);
    ASSERT_NE(view.window(), nullptr);
    EXPECT_TRUE(requests.empty()) << "opened on A: so that no C: listing starts";
    EXPECT_EQ(manager.currentDrive(), 0);
    EXPECT_TRUE(manager.recentMode());
    HWND hwnd = view.window()->hwnd();
    EXPECT_EQ(getWindowText(GetDlgItem(hwnd, media_control::Location)),
              L"Recent media - double-click to mount or import");
    // Nine characters cover "A:  GAMES" with its two spaces; whatever follows in the status line
    // is left out of the comparison.
    EXPECT_EQ(getWindowText(GetDlgItem(hwnd, media_control::Status)).substr(0, 9), L"A:  GAMES");
    ASSERT_EQ(ListView_GetItemCount(list()), 3);
    // Rows are ordered by kind, not by the order in which the lists were filled: floppy, hard
    // disk, archive. The size column stays empty.
    const std::vector<std::vector<std::wstring>> rows{{L"moved.img", L"Floppy", L"", (media / "moved.img").wstring()},
                                                      {L"c.img", L"Hard disk", L"", (media / "c.img").wstring()},
                                                      {L"games.zip", L"ZIP archive", L"", zip.wstring()}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(cell(row, column), rows[static_cast<size_t>(row)][static_cast<size_t>(column)]) << row;
    }

    selectRow(-1);
    // Without a selection the command does nothing: no panel is expected and none is recorded.
    ASSERT_TRUE(run(2029, {}));
    // moved.img was never created, so opening it ends with the message and sends no request.
    selectRow(0);
    ASSERT_TRUE(run(2029, {choose(1)}));
    EXPECT_EQ(seen, (std::vector<PanelSeen>{{L"Oxbrin Media", mediaitemtext::kRecentItemMoved}}));
    EXPECT_TRUE(requests.empty());

    // A double-click on the archive offers it as a dropped file would be.
    selectRow(2);
    // The notification is built by hand. A plain NMHDR carries no row, so the row selected just
    // before is the one to be opened.
    NMHDR doubleClick{list(), static_cast<UINT_PTR>(media_control::List), static_cast<UINT>(NM_DBLCLK)};
    SendMessageW(hwnd, WM_NOTIFY, media_control::List, reinterpret_cast<LPARAM>(&doubleClick));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::PreviewZip);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{zip.wstring()});
}

// Set by a thread timer: proof that this thread's messages are being dispatched.
HANDLE dispatchSeen = nullptr;

void CALLBACK onDispatchTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // Windows calls a thread timer's procedure from DispatchMessage, so this line is reached when
    // the thread that set the timer dispatches messages.
    SetEvent(dispatchSeen);
}

// Paths on a share that no longer answers: each check waits for a thread timer that only a
// dispatching window thread can run.
TEST_F(MediaItemsTest, RememberedPathsAreCheckedOffTheWindowThreadWhileItKeepsDispatching)
{
    // A manual-reset event that starts unset; it stays set until a check resets it.
    dispatchSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The counters are written on the checking threads and read by the test, hence the atomics.
    // Shared ownership keeps them alive for as long as the callback exists, even if it outlasts
    // the test body.
    struct Seen {
        std::atomic<int> dispatched{0};
        std::atomic<int> ownerDisabled{0};
    };
    auto byCheck = std::make_shared<Seen>();
    // Plain copies of the handles, so that the callback does not have to reach into the fixture or
    // the global from another thread.
    HWND ownerWindow = owner.hwnd;
    HANDLE dispatched = dispatchSeen;
    pathType = [byCheck, ownerWindow, dispatched](const std::filesystem::path& path) {
        // Discards a signal left by an earlier timer tick; the wait below is then satisfied by a
        // message dispatched during this very check.
        ResetEvent(dispatched);
        if (IsWindowEnabled(ownerWindow) == FALSE)
            ++byCheck->ownerDisabled;
        // The limit of 10 seconds turns a window thread that is stuck into a missing count instead
        // of a test that hangs.
        if (WaitForSingleObject(dispatched, 10'000) == WAIT_OBJECT_0)
            ++byCheck->dispatched;
        // KEEN is reported as a folder, so the import can go on; the other path counts as missing
        // and leads to the message.
        return path.filename() == L"KEEN" ? std::filesystem::file_type::directory
                                          : std::filesystem::file_type::not_found;
    };
    // A timer without a window posts to the queue of the calling thread, here the window's thread,
    // about every 10 ms. It has to be running before the first check starts.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &onDispatchTimer);

    status.recentMedia[static_cast<size_t>(RecentMediaList::Floppy)] = {L"\\\\gone\\share\\moved.img"};
    manager.onTick(status);
    view.onCommand(2018);
    selectRow(0);
    EXPECT_TRUE(run(2029, {choose(1)}));
    // The import's source: a single folder gets a program folder named after it.
    windowtest::PanelScript script({choose(104), cancel()});
    // The script answers the import's two panels: choice 104 leads to the prompt for the program
    // folder, and cancelling there ends the import.
    view.runImportFlow({L"\\\\gone\\share\\KEEN"}, false);
    EXPECT_TRUE(script.finished());
    // The timer stops before the event is closed below, so its procedure cannot signal a closed
    // handle.
    KillTimer(nullptr, timer);

    // One panel from the recent list and two from the import; seen[1], the import's choice, is
    // counted but its text is not compared.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (PanelSeen{L"Oxbrin Media", mediaitemtext::kRecentItemMoved}));
    EXPECT_EQ(seen[2], (PanelSeen{L"DOS program folder", L"KEEN"}));
    // One check for each path, the recent item and the import's source, and both must have run on
    // a thread other than this one.
    ASSERT_EQ(pathCheckThreads.size(), 2u);
    for (DWORD thread : pathCheckThreads)
        EXPECT_NE(thread, GetCurrentThreadId());
    EXPECT_EQ(byCheck->dispatched.load(), 2) << "the window thread stopped dispatching during a check";
    EXPECT_EQ(byCheck->ownerDisabled.load(), 2) << "nothing takes input meanwhile";
    // The owner was disabled for the checks and has to accept input again once the commands have
    // returned.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    CloseHandle(dispatchSeen);
    dispatchSeen = nullptr;
}

TEST_F(MediaItemsTest, RecentMediaShowTheClosedWindowAgain)
{
    status.recentMedia[0] = {L"C:\\floppies\\a.img"};
    showFolder("C:\\", {{"GAMES", true, 0, 0, 0}});
    HWND hwnd = view.window()->hwnd();
    // Closing hides the window without destroying it, so the same handle can be tested again
    // below.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindowVisible(hwnd));
    // The window was closed while showing C:. Recent media bring it back on A:, with the one
    // remembered floppy in place of the old listing.
    view.onCommand(2018);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(manager.currentDrive(), 0) << "on A:, so that no C: listing starts";
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(ListView_GetItemCount(list()), 1);
    EXPECT_EQ(cell(0, 0), L"a.img");
}

TEST_F(MediaItemsTest, ClearRecentShowsTheEmptyRecentList)
{
    status.recentMedia[0] = {L"C:\\floppies\\a.img"};
    showFolder("C:\\", {{"GAMES", true, 0, 0, 0}});
    // The single row is the folder GAMES, which shows that the window was not yet in the recent
    // list when the command ran.
    ASSERT_EQ(ListView_GetItemCount(list()), 1);
    view.onCommand(2019);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::ClearRecent);
    // The test body does not empty status.recentMedia itself; the list without rows has to follow
    // from this answer. The window also switches to the recent list, although it was showing a
    // folder.
    answer(MediaResult{true, L"Recent media cleared.", {}, {}, 0});
    EXPECT_TRUE(manager.recentMode());
    EXPECT_EQ(ListView_GetItemCount(list()), 0);
    EXPECT_EQ(getWindowText(GetDlgItem(view.window()->hwnd(), media_control::Location)),
              L"Recent media - double-click to mount or import");
}

TEST_F(MediaItemsTest, TheListHeaderIsDrawnByTheWindow)
{
    view.open(3);
    HWND header = ListView_GetHeader(list());
    ASSERT_NE(header, nullptr);
    // The header is painted into a bitmap of known size, so that single pixels can be read back
    // without depending on the screen.
    windowtest::PaintTarget target(120, 24);
    // The structure starts zeroed, so the item number is 0 and the first column is the one drawn.
    NMCUSTOMDRAW draw{};
    draw.hdr = {header, static_cast<UINT_PTR>(GetDlgCtrlID(header)), static_cast<UINT>(NM_CUSTOMDRAW)};
    draw.hdc = target.dc();
    draw.rc = {0, 0, 120, 24};
    // Sends the notification directly to the main window with the header named as its source, and
    // returns the window's reply for the given stage.
    const auto send = [&](DWORD stage) {
        draw.dwDrawStage = stage;
        return SendMessageW(view.window()->hwnd(), WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
    };
    // The order follows the custom draw protocol: the first reply asks to be told about the items,
    // and the second says that the item has been drawn, so the control does not paint its default
    // look over it.
    EXPECT_EQ(send(CDDS_PREPAINT), CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(send(CDDS_ITEMPREPAINT), CDRF_SKIPDEFAULT);
    // One sample lies on the left border at half height; the other lies near the top right corner,
    // 4 pixels in from the right, where the plain face is expected.
    const windowtest::Rgb edge = target.at(0, 12);
    const windowtest::Rgb face = target.at(116, 3);
    // Comparing the channels as vectors makes a failure print the three values together.
    EXPECT_EQ((std::vector<int>{edge.red, edge.green, edge.blue}), (std::vector<int>{66, 62, 53}));
    EXPECT_EQ((std::vector<int>{face.red, face.green, face.blue}), (std::vector<int>{224, 216, 195}));
}

}  // namespace
#endif
