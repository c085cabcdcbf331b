// The media manager over a fake session (promises the test keeps) and a view that records
// what it was asked to show: busy refusal, polling without waiting, what each result kind
// does, the broken-promise and fatal roads, notices, the hint, the close-time flush.
#include "ui/media/media_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <string>
#include <vector>

namespace {

// Calls that only inform are kept as strings or counters, so a test can check after the fact what
// was shown and how often. Calls that need an answer (windowOpen, askConflict,
// askCloseWithoutSaving) return a field the test sets beforehand. The hint is overwritten by each
// setHint, so tests see the last one, not its history.
class RecordingView : public MediaManagerView {
public:
    void showMessage(const std::wstring& text) override
    {
        messages.push_back(text);
        // Runs while the manager is still inside showMessage, as the message loop of a modal box
        // would. Tests use it to send nested ticks. The text is stored first, so a message shown
        // by a nested tick lands behind the one that caused it.
        if (duringMessage)
            duringMessage();
    }
    void showFirstRunHint() override
    {
        ++hintsShown;
        if (duringMessage)
            duringMessage();
    }
    void setHint(const std::wstring& text) override { hint = text; }
    void refresh() override { ++refreshes; }
    void fillList() override { ++listFills; }
    bool windowOpen() const override { return open; }
    void finishClose() override { ++closes; }
    bool askCloseWithoutSaving(const std::wstring& reason) override
    {
        closeQuestions.push_back(reason);
        return closeAnyway;
    }
    void closeWithoutSaving() override { ++closesWithoutSaving; }
    void releaseInput() override { ++inputReleases; }
    // The refresh count at the moment of the call goes into the event, which lets a test tell
    // whether the hook ran before or after a given refresh.
    void afterRestart() override { events.push_back(L"restart hook, " + std::to_wstring(refreshes)); }
    ConflictAnswer askConflict(const std::wstring& name) override
    {
        asked.push_back(name);
        return conflictAnswer;
    }
    void previewZip(const std::wstring& listing, const std::vector<std::wstring>& archive) override
    {
        previews.push_back(listing);
        previewArchive = archive;
    }

    std::vector<std::wstring> messages;
    std::vector<std::wstring> events;
    std::vector<std::wstring> asked;
    std::vector<std::wstring> previews;
    std::vector<std::wstring> previewArchive;
    std::vector<std::wstring> closeQuestions;
    bool closeAnyway = false;  // the answer to the close question
    int closesWithoutSaving = 0;
    std::wstring hint;
    std::function<void()> duringMessage;
    ConflictAnswer conflictAnswer;
    int refreshes = 0;
    int listFills = 0;
    int hintsShown = 0;
    int closes = 0;
    int inputReleases = 0;
    bool open = false;
};

// Each request the manager sends adds one entry to requests and one promise, so the backs of the
// two containers belong to the same, newest request. Time passes only through onTick: keeping a
// promise changes nothing in the manager until the next tick polls its future.
class MediaManagerTest : public ::testing::Test {
protected:
    // The final false turns the first-run hint off, so it cannot mix with the messages the tests
    // count; the hint test builds its own manager with true.
    MediaManagerTest()
        : manager(
              view,
              [this](MediaRequest request) {
                  requests.push_back(request);
                  promises.emplace_back();
                  return promises.back().get_future();
              },
              [] { return true; }, false)
    {
        status.running = true;
    }

    // Resolves the newest request and gives the manager one tick to notice. It needs a request
    // that is still unanswered: a second set_value on the same promise throws std::future_error.
    void answer(MediaResult result)
    {
        promises.back().set_value(std::move(result));
        manager.onTick(status);
    }

    // The defaults describe a success that has nothing to say, sits at the root of C: and lists no
    // entries, so a test spells out just the part it is about.
    static MediaResult ok(std::wstring message = L"", std::string folder = "C:\\",
                          std::vector<DosDirEntry> entries = {})
    {
        return MediaResult{true, std::move(message), std::move(entries), std::move(folder), 0};
    }

    static MediaRequest request(MediaRequestKind kind)
    {
        MediaRequest made;
        made.kind = kind;
        return made;
    }

    // Declared ahead of the manager on purpose: members are built in this order and destroyed in
    // reverse, so the view and the containers its session callback fills exist for the manager's
    // whole life.
    RecordingView view;
    std::vector<MediaRequest> requests;
    std::deque<std::promise<MediaResult>> promises;
    MachineStatus status;
    MediaManager manager;
};

// One request may be under way at a time. The refusal costs a message and nothing else: the first
// request keeps its future and finishes normally.
TEST_F(MediaManagerTest, ASecondRequestWhileBusyIsRefusedAndTheFirstResultIsStillHandled)
{
    ASSERT_TRUE(manager.startOperation(request(MediaRequestKind::MountFloppy)));
    EXPECT_TRUE(manager.busy());
    EXPECT_EQ(view.hint, mediamanagertext::kWorking);
    EXPECT_EQ(view.inputReleases, 1);

    EXPECT_FALSE(manager.startOperation(request(MediaRequestKind::EjectFloppy)));
    EXPECT_EQ(view.messages, std::vector<std::wstring>{mediamanagertext::kBusy});
    EXPECT_EQ(requests.size(), 1u) << "the refused request never reaches the session";

    manager.onTick(status);
    EXPECT_TRUE(manager.busy()) << "an unanswered request keeps the manager busy";

    // The refused request created no promise, so the newest one still belongs to the floppy mount
    // and this answers the first request.
    answer(ok(L"Mounted."));
    EXPECT_FALSE(manager.busy());
    EXPECT_EQ(view.hint, L"Mounted.");
    // The count stays at the busy message: a successful mount reports through the hint and opens
    // no message of its own.
    EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(MediaManagerTest, TheTickNeverWaitsForTheSession)
{
    manager.startOperation(request(MediaRequestKind::ListFolder));
    // The promise is never kept: a waiting tick would hang here.
    for (int i = 0; i < 100; ++i)
        manager.onTick(status);
    EXPECT_TRUE(manager.busy());
}

// A table of successes, one per request kind. Each row gets its own view and manager, so a folder,
// listing or hint left by one kind cannot make the next row pass.
TEST_F(MediaManagerTest, EachResultKindUpdatesTheStateItOwns)
{
    const std::vector<DosDirEntry> listing{{"GAMES", true, 0, 0, 0}, {"AUTOEXEC.BAT", false, 10, 0, 0}};
    struct Case {
        MediaRequestKind kind;
        MediaResult result;
        std::string folder;
        size_t entries;
        std::vector<std::wstring> messages;
        size_t followUps;  // requests started by the result
        std::wstring hint;
    };
    // Import is the richest row: its message gains the DOS location and the possible launch files,
    // where GAMES is left out as a folder and AUTOEXEC.BAT stays, while the hint keeps the bare
    // "Imported 2 files.". Rename is the one row that sends a follow-up, a fresh listing, since
    // its result brings no entries to show.
    const std::vector<Case> cases{
        {MediaRequestKind::ListFolder, ok(L"", "C:\\GAMES", listing), "C:\\GAMES", 2, {}, 0, mediamanagertext::kReady},
        {MediaRequestKind::ModifyEntry, ok(L"Renamed."), "C:\\", 0, {}, 1, L"Renamed."},
        {MediaRequestKind::ExportFiles,
         ok(L"Exported 2 items."),
         "C:\\",
         0,
         {L"Exported 2 items."},
         0,
         L"Exported 2 items."},
        {MediaRequestKind::SaveDiskImage, ok(L"Saved."), "C:\\", 0, {L"Saved."}, 0, L"Saved."},
        {MediaRequestKind::MountFloppy, ok(L"Mounted."), "C:\\", 0, {}, 0, L"Mounted."},
        {MediaRequestKind::FlushDrives, ok(), "C:\\", 0, {}, 0, mediamanagertext::kReady},
        {MediaRequestKind::ImportFiles,
         ok(L"Imported 2 files.", "C:\\GAMES", listing),
         "C:\\GAMES",
         2,
         {L"Imported 2 files.\n\nDOS location: C:\\GAMES\nPossible launch files:\nAUTOEXEC.BAT"},
         0,
         L"Imported 2 files."},
    };
    for (const Case& test : cases) {
        RecordingView caseView;
        std::vector<MediaRequest> sent;
        std::deque<std::promise<MediaResult>> kept;
        MediaManager fresh(
            caseView,
            [&](MediaRequest made) {
                sent.push_back(made);
                kept.emplace_back();
                return kept.back().get_future();
            },
            [] { return true; }, false);
        // Starting away from C: makes the import's switch visible: the drive must go from 0 to 2.
        fresh.setCurrentDrive(0);
        fresh.startOperation(request(test.kind));
        // Kept before the tick, while the row's own promise is still the newest. A follow-up sent
        // during the tick adds a second promise, which stays unanswered.
        kept.back().set_value(test.result);
        fresh.onTick(status);
        SCOPED_TRACE(static_cast<int>(test.kind));
        EXPECT_EQ(fresh.currentDosFolder(), test.folder);
        EXPECT_EQ(fresh.entries().size(), test.entries);
        EXPECT_EQ(caseView.messages, test.messages);
        // One for the request itself plus its follow-ups: a rename gives 1 + 1 = 2, the other rows
        // 1.
        EXPECT_EQ(sent.size(), 1 + test.followUps);
        EXPECT_EQ(caseView.hint, test.hint) << "the finished request's message over the follow-up's";
        // Entries stand in for "the list changed": the two rows that bring the listing expect one
        // fill, the rest expect none, including the rename, whose follow-up has not been answered
        // yet.
        EXPECT_EQ(caseView.listFills, test.entries > 0 ? 1 : 0) << "the list is refilled only when it changed";
        if (test.kind == MediaRequestKind::ImportFiles) {
            EXPECT_EQ(fresh.currentDrive(), 2);
        }
        if (test.followUps == 1) {
            EXPECT_EQ(sent.back().kind, MediaRequestKind::ListFolder);
            EXPECT_EQ(sent.back().dosPath, "C:\\");
        }
    }
}

// A new C: makes the old folder meaningless, so the path falls back to the root either way. The
// listing that would fill the window is requested only if there is a window to fill.
TEST_F(MediaManagerTest, AChangedHardDiskListsCsRootOnlyWhenTheWindowIsOpen)
{
    for (bool open : {false, true}) {
        view.open = open;
        manager.startOperation(request(MediaRequestKind::ListFolder));
        answer(ok(L"", "C:\\GAMES"));
        const size_t before = requests.size();
        manager.startOperation(request(MediaRequestKind::ChangeHardDisk));
        answer(ok(L"C: changed."));
        EXPECT_EQ(manager.currentDosFolder(), "C:\\");
        // With the window open the first listing makes the count 3, the disk change 4 and the
        // follow-up listing 5, which is 3 + 1 + 1. With it closed the sum stops at 1 + 1 = 2.
        EXPECT_EQ(requests.size(), before + 1 + (open ? 1 : 0)) << open;
        if (open) {
            EXPECT_EQ(requests.back().kind, MediaRequestKind::ListFolder);
            // Answers the follow-up listing so that the pass ends with an idle manager.
            answer(ok());
        }
    }
}

// On failure the message is the one part of the result that counts; folder and entries keep their
// last good values.
TEST_F(MediaManagerTest, AFailedResultLeavesTheListingAndShowsItsMessage)
{
    manager.startOperation(request(MediaRequestKind::ListFolder));
    answer(ok(L"", "C:\\GAMES", {{"KEEN", true, 0, 0, 0}}));
    manager.startOperation(request(MediaRequestKind::ImportFiles));
    // The failed result carries a different folder, an empty listing and a restart mark of 1, so
    // that a manager applying any of them would be caught by the checks below.
    answer(MediaResult{false, L"C: is full.", {}, "C:\\OTHER", 1});
    EXPECT_EQ(manager.currentDosFolder(), "C:\\GAMES");
    EXPECT_EQ(manager.entries().size(), 1u);
    EXPECT_EQ(view.messages, std::vector<std::wstring>{L"C: is full."});
    EXPECT_EQ(view.hint, mediamanagertext::kNotFinished);
    EXPECT_TRUE(view.events.empty()) << "a failure runs no restart hook";
}

// The hook has to come first because it looks at the view before the result's own handling has
// touched it. The recorded refresh count is what proves that order.
TEST_F(MediaManagerTest, ARestartRunsTheHookBeforeTheKindsOwnHandling)
{
    manager.startOperation(request(MediaRequestKind::MountFloppy));
    // Read after the start, so refreshes caused by starting the request are not counted against
    // the tick.
    const int refreshesBefore = view.refreshes;
    MediaResult result = ok(L"Mounted.");
    result.restarted = 1;
    answer(result);
    ASSERT_EQ(view.events.size(), 1u);
    // One refresh by the tick itself, none yet by the result's handling.
    EXPECT_EQ(view.events[0], L"restart hook, " + std::to_wstring(refreshesBefore + 1));
}

// A dropped promise often means the session is dying, and its fatal error explains more than the
// library's exception text. The manager therefore holds the failure back for some ticks and
// prefers the fatal error if it arrives in that time.
TEST_F(MediaManagerTest, ABrokenPromiseShowsTheSessionsFatalErrorWhenOneFollows)
{
    manager.startOperation(request(MediaRequestKind::ImportFiles));
    // Assigning a new promise abandons the old shared state, which makes the manager's future
    // ready with a broken_promise error instead of a value.
    promises.back() = std::promise<MediaResult>();  // the machine thread dropped the request
    manager.onTick(status);
    EXPECT_TRUE(view.messages.empty()) << "the library's text waits for the session's error";
    EXPECT_TRUE(manager.busy());
    status.fatalError = L"C: cannot reopen. Close the app and restore its backup.";
    status.running = false;
    manager.onTick(status);
    // The fatal text is still in the status on this second tick; it must not be shown again.
    manager.onTick(status);
    EXPECT_EQ(view.messages, std::vector<std::wstring>{status.fatalError});
    EXPECT_FALSE(manager.busy());
}

// With no fatal error to wait for, the held-back failure must surface in the end, or the manager
// would stay busy for good and refuse every later request.
TEST_F(MediaManagerTest, ABrokenPromiseWithoutAFatalErrorBecomesAFailedResult)
{
    manager.startOperation(request(MediaRequestKind::ListFolder));
    promises.back() = std::promise<MediaResult>();
    // Runs one tick more than the constant and checks before each that nothing has been shown yet,
    // so the message has to come from the last tick. With a grace of 2, ticks 0 and 1 pass quietly
    // and tick 2 reports.
    for (int tick = 0; tick <= kBrokenPromiseGraceTicks; ++tick) {
        EXPECT_TRUE(view.messages.empty());
        manager.onTick(status);
    }
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_FALSE(view.messages[0].empty());
    EXPECT_EQ(view.hint, mediamanagertext::kNotFinished);
    EXPECT_FALSE(manager.busy());
}

// A fatal error ends the pending request at once. The result that arrives afterwards is dropped,
// even though it is a success with a folder of its own.
TEST_F(MediaManagerTest, AFatalErrorWhileBusyIsShownOnceAndNoResultFollows)
{
    manager.startOperation(request(MediaRequestKind::ListFolder));
    status.fatalError = L"The machine stopped.";
    // A nested tick from the message's own loop must not show it again.
    view.duringMessage = [this] { manager.onTick(status); };
    manager.onTick(status);
    // Setting a value is allowed even if nobody holds the future any more, so the late answer
    // needs no guard here.
    promises.back().set_value(ok(L"late", "C:\\LATE"));
    manager.onTick(status);
    EXPECT_EQ(view.messages, std::vector<std::wstring>{L"The machine stopped."});
    EXPECT_FALSE(manager.busy());
    EXPECT_EQ(manager.currentDosFolder(), "C:\\");
}

// The close waits for a flush that a dead machine can no longer answer. The fatal error has to end
// that wait and let the window go, but only after the user has seen the text.
TEST_F(MediaManagerTest, AFatalErrorDuringTheCloseFlushIsShownBeforeTheWindowCloses)
{
    ASSERT_TRUE(manager.requestClose());
    status.fatalError = L"The machine stopped.";
    status.running = false;
    // Starts at -1 so that the 0 expected below also proves that the callback ran.
    int closesWhileShown = -1;
    // The count is taken before the nested tick, and that tick must not close the window under the
    // open message either. One close in total remains at the end.
    view.duringMessage = [&] {
        closesWhileShown = view.closes;
        manager.onTick(status);
    };
    manager.onTick(status);
    EXPECT_EQ(view.messages, std::vector<std::wstring>{L"The machine stopped."});
    EXPECT_EQ(closesWhileShown, 0) << "the window stays while the error shows";
    EXPECT_EQ(view.closes, 1);
    EXPECT_FALSE(manager.closing());
}

// The sequence number decides what is new, not the text: number 1 seen twice shows once, while
// number 3 shows although its text equals that of number 1.
TEST_F(MediaManagerTest, EachNewNoticeIsShownOnceEvenFromNestedTicks)
{
    // The nested tick brings the same notice again while it is on show. The manager must therefore
    // note the sequence before it calls the view; noting it afterwards would show the notice again
    // from inside itself, without end.
    view.duringMessage = [this] { manager.onTick(status); };
    struct Tick {
        const wchar_t* notice;
        uint64_t sequence;
    };
    for (const Tick& tick : {Tick{L"", 0}, Tick{L"C: is write-protected.", 1}, Tick{L"C: is write-protected.", 1},
                             Tick{L"The disks could not be saved.", 2}, Tick{L"The disks could not be saved.", 2},
                             Tick{L"C: is write-protected.", 3}}) {
        status.notice = tick.notice;
        status.noticeSequence = tick.sequence;
        manager.onTick(status);
    }
    EXPECT_EQ(view.messages, (std::vector<std::wstring>{L"C: is write-protected.", L"The disks could not be saved.",
                                                        L"C: is write-protected."}));
}

// The user mended the first failure, saves went well for a while, then failed again
// for the same reason: the window tells again.
TEST_F(MediaManagerTest, ASecondFailedSaveWithTheSameReasonIsShownAgain)
{
    const std::wstring failed = L"Some changes to the disks could not be saved: C: EACCES: permission denied";
    postNotice(status, failed);
    manager.onTick(status);
    for (int tick = 0; tick < 3; ++tick)
        manager.onTick(status);  // saves succeed: the status keeps its last notice
    // Posts the identical text a second time. It has to count as a new notice, which a comparison
    // of texts alone would miss.
    postNotice(status, failed);
    manager.onTick(status);
    manager.onTick(status);
    EXPECT_EQ(view.messages, (std::vector<std::wstring>{failed, failed}));
}

// The hint is held back while the machine is not running, and the tick that finds it running shows
// it. Being held back does not use it up.
TEST_F(MediaManagerTest, TheFirstRunHintWaitsForTheMachineAndShowsOnce)
{
    RecordingView hintView;
    // This test starts no operation, so the session callback can hand out an empty future.
    MediaManager withHint(
        hintView, [](MediaRequest) { return std::future<MediaResult>(); }, [] { return true; }, true);
    // A tick from inside the hint must find it already marked as shown, or it would open a second
    // one on top.
    hintView.duringMessage = [&] { withHint.onTick(status); };
    status.running = false;
    withHint.onTick(status);
    EXPECT_EQ(hintView.hintsShown, 0);
    status.running = true;
    withHint.onTick(status);
    withHint.onTick(status);
    EXPECT_EQ(hintView.hintsShown, 1);
}

// Three attempts in a row: refused while a request runs, kept open after a failed flush, closed
// after a good one. A true from requestClose means that the flush has started, not that the window
// has closed.
TEST_F(MediaManagerTest, CloseFlushesFirstAndClosesOnlyAfterTheFlushSucceeded)
{
    manager.startOperation(request(MediaRequestKind::ListFolder));
    EXPECT_FALSE(manager.requestClose());
    EXPECT_EQ(view.messages, std::vector<std::wstring>{mediamanagertext::kBusyClosing});
    answer(ok());

    ASSERT_TRUE(manager.requestClose());
    EXPECT_EQ(requests.back().kind, MediaRequestKind::FlushDrives);
    answer(MediaResult{false, L"A: could not be written.", {}, {}, 0});
    // The view's default answer is no, so the failure leaves the window open and the manager ready
    // for another attempt.
    EXPECT_EQ(view.closeQuestions, std::vector<std::wstring>{L"A: could not be written."})
        << "a failed flush is asked about";
    EXPECT_EQ(view.closes + view.closesWithoutSaving, 0) << "kept open";
    EXPECT_FALSE(manager.closing());

    ASSERT_TRUE(manager.requestClose());
    answer(ok());
    EXPECT_EQ(view.closes, 1);
    // Still just the busy refusal: a failed flush goes through the close question and not through
    // showMessage as well.
    EXPECT_EQ(view.messages.size(), 1u);
}

// The two ways out stay apart: finishClose follows a flush that succeeded, closeWithoutSaving
// follows a failed one and the user's yes.
TEST_F(MediaManagerTest, CloseWithoutSavingAfterAFailedFlushIsTheOnlyCloseThatDropsWrites)
{
    view.closeAnyway = true;
    ASSERT_TRUE(manager.requestClose());
    answer(MediaResult{false, L"C: could not be written.", {}, {}, 0});
    EXPECT_EQ(view.closeQuestions.size(), 1u);
    EXPECT_EQ(view.closesWithoutSaving, 1);
    EXPECT_EQ(view.closes, 0);
    EXPECT_FALSE(manager.closing());

    // The recording view does not really go away, so the same manager can be closed again. The yes
    // is still set, yet a good flush must not make use of it.
    ASSERT_TRUE(manager.requestClose());
    answer(ok());
    EXPECT_EQ(view.closeQuestions.size(), 1u) << "a flush that succeeded asks nothing";
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.closesWithoutSaving, 1);
}

TEST_F(MediaManagerTest, AZipPreviewIsCutAndLeavesTheHintAlone)
{
    MediaRequest preview = request(MediaRequestKind::PreviewZip);
    preview.paths = {L"C:\\Downloads\\games.zip"};
    manager.startOperation(preview);
    // Far longer than a preview may be, so the size check below measures the cut and not the
    // input.
    answer(ok(std::wstring(5000, L'x')));
    ASSERT_EQ(view.previews.size(), 1u);
    EXPECT_EQ(view.previews[0].size(), kZipPreviewChars);
    // The result holds no paths; the manager has to remember those of the request to tell the view
    // which archive the listing belongs to.
    EXPECT_EQ(view.previewArchive, preview.paths);
    // The text left over from the start of the request: the preview's result sets no hint of its
    // own.
    EXPECT_EQ(view.hint, mediamanagertext::kWorking);
}

TEST_F(MediaManagerTest, ClearRecentEmptiesTheListsAndShowsRecentMode)
{
    status.recentMedia[0] = {L"a.img"};
    manager.onTick(status);
    manager.showRecent();
    ASSERT_EQ(manager.recentItems().size(), 1u);
    manager.startOperation(request(MediaRequestKind::ClearRecent));
    // Done by hand instead of through answer(), so that the fill count can be read after all
    // earlier fills and before the one tick under test.
    promises.back().set_value(ok());
    const int fills = view.listFills;
    manager.onTick(status);
    // The tick copies the session's lists first; the result empties the copy.
    EXPECT_TRUE(manager.status().recentMedia[0].empty());
    EXPECT_TRUE(manager.recentMode());
    EXPECT_TRUE(manager.recentItems().empty());
    EXPECT_EQ(view.listFills, fills + 1);
}

// The rows are a copy taken by showRecent. Later ticks renew the snapshot but not the rows, so a
// row cannot change under the user's pointer.
TEST_F(MediaManagerTest, TheRecentListIsTakenFromTheSnapshotWhenItIsShown)
{
    status.recentMedia[static_cast<size_t>(RecentMediaList::HardDisk)] = {L"C:\\disks\\c.img"};
    status.recentMedia[static_cast<size_t>(RecentMediaList::Floppy)] = {L"C:\\floppies\\new.img", L"C:\\old.img"};
    manager.onTick(status);
    manager.showRecent();
    EXPECT_TRUE(manager.recentMode());
    EXPECT_EQ(view.listFills, 1);
    // The leading number is the list a path came from, and rows are grouped in that order: both
    // floppies (0) precede the hard disk (1), although the hard-disk list was filled first above.
    // Within a list the order is kept.
    const std::vector<RecentItem> shown{{0, L"C:\\floppies\\new.img"}, {0, L"C:\\old.img"}, {1, L"C:\\disks\\c.img"}};
    EXPECT_EQ(manager.recentItems(), shown);

    status.recentMedia[static_cast<size_t>(RecentMediaList::Archive)] = {L"C:\\games.zip"};
    manager.onTick(status);
    EXPECT_EQ(manager.recentItems(), shown) << "a tick does not change the rows on show";
    manager.showRecent();
    EXPECT_EQ(manager.recentItems().size(), 4u);
    EXPECT_EQ(manager.recentItems().back(), (RecentItem{4, L"C:\\games.zip"}));

    manager.startOperation(request(MediaRequestKind::ListFolder));
    answer(ok(L"", "C:\\"));
    EXPECT_FALSE(manager.recentMode()) << "a listing returns to folder mode";
}

// Both calls send a listing request and leave the current folder alone. It changes when the answer
// arrives, which is why each step here is answered before the next.
TEST_F(MediaManagerTest, UpAndOpenFolderListTheFolderAboveOrBelow)
{
    const std::vector<std::pair<std::string, std::string>> up{
        {"C:\\GAMES\\DOOM", "C:\\GAMES"}, {"C:\\GAMES", "C:\\"}, {"C:\\", "C:\\"}};
    for (const auto& [from, to] : up) {
        manager.startOperation(request(MediaRequestKind::ListFolder));
        answer(ok(L"", from));
        manager.openParentFolder();
        EXPECT_EQ(requests.back().kind, MediaRequestKind::ListFolder);
        EXPECT_EQ(requests.back().dosPath, to) << from;
        answer(ok(L"", to));
    }
    // The last row left the manager at C:\, which already ends in a backslash, so the name is
    // appended directly. The next step starts from C:\GAMES and needs a separator added.
    manager.openFolder("GAMES");
    EXPECT_EQ(requests.back().dosPath, "C:\\GAMES");
    answer(ok(L"", "C:\\GAMES"));
    manager.openFolder("DOOM");
    EXPECT_EQ(requests.back().dosPath, "C:\\GAMES\\DOOM");

    const size_t sent = requests.size();
    // The listing of DOOM is still unanswered, so SAVES is refused and must not leak into the
    // path: the answer below still lands in C:\GAMES\DOOM.
    manager.openFolder("SAVES");
    EXPECT_EQ(requests.size(), sent) << "refused while busy";
    EXPECT_EQ(view.messages.back(), mediamanagertext::kBusy);
    answer(ok(L"", "C:\\GAMES\\DOOM"));
    EXPECT_EQ(manager.currentDosFolder(), "C:\\GAMES\\DOOM") << "the refused open changed nothing";
}

TEST(ImportCompletionMessage, ListsLaunchFilesInOrderUpToTheLimit)
{
    MediaResult result{true, L"Imported.", {}, "C:\\GAMES", 0};
    EXPECT_EQ(importCompletionMessage(result, "C:\\GAMES"), L"Imported.\n\nDOS location: C:\\GAMES");
    // Two of these five qualify. README.TXT has the wrong extension, SAVES is a folder, and
    // RUN.exe is passed over because the extension is compared in upper case.
    result.entries = {{"GAME.EXE", false, 1, 0, 0},
                      {"README.TXT", false, 1, 0, 0},
                      {"SAVES", true, 0, 0, 0},
                      {"RUN.exe", false, 1, 0, 0},
                      {"SETUP.COM", false, 1, 0, 0}};
    EXPECT_EQ(importCompletionMessage(result, "C:\\GAMES"),
              L"Imported.\n\nDOS location: C:\\GAMES\nPossible launch files:\nGAME.EXE\nSETUP.COM");
    result.entries.clear();
    // Counted with their line breaks, PROG0 to PROG9 take 10 characters each and later names 11.
    // Nineteen names make 199, still below 200, and the twentieth brings the list to 210, the only
    // sum of whole names within the bounds below.
    for (int i = 0; i < 40; ++i)
        result.entries.push_back({"PROG" + std::to_string(i) + ".BAT", false, 1, 0, 0});
    const std::wstring message = importCompletionMessage(result, "C:\\");
    // Skips the six characters of "files:", so the measured part starts with the line break before
    // the first name.
    const std::wstring list = message.substr(message.find(L"files:") + 6);
    EXPECT_GT(list.size(), 200u) << "the name that crossed the limit stays";
    EXPECT_LT(list.size(), 215u);
}

}  // namespace
