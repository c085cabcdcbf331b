// Offered paths and the Mount Drive dialog over real files made in a temp folder: where
// each kind of file goes for each target, the "detected" choices, the dialog's checks of
// drive and image and the requests it builds, a drop or pick while busy, classifications kept
// until the file changes, and the window dispatching while a hard-disk image is checked.
#ifdef _WIN32
#include "media/blank_floppy.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"
#include "tests/ui/media_view_fixture.h"
#include "tests/ui/panel_script.h"
#include "ui/media/media_path_route.h"
#include "ui/media/mount_dialog_verdict.h"
#include "ui/media/mount_dialog_win32.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/panel_theme_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using windowtest::PanelScript;
using windowtest::PanelStep;

// Tells the import flow's first panel apart from the others. These tests cancel it, so no import
// request follows.
constexpr wchar_t kImportDestinationTitle[] = L"Where should the program or files go?";

// What a panel showed: its title and a choice panel's text, or the Mount Drive dialog's
// image path, status, Mount caption and checked drive.
struct ShownPanel {
    std::wstring title;
    std::wstring text;
    std::wstring status;
    std::wstring mountCaption;
    bool mountEnabled = false;
    // Stays -1 when the panel is not the Mount Drive dialog or has no drive checked.
    int32_t drive = -1;
};

// Works out which panel it has from the controls it finds: GetDlgItem gives null for an id the
// panel lacks, so a choice panel fills in just title and text, and the dialog's fields keep their
// defaults.
ShownPanel readPanel(HWND panel)
{
    ShownPanel shown;
    shown.title = getWindowText(panel);
    if (HWND text = GetDlgItem(panel, kChoiceTextId))
        shown.text = getWindowText(text);
    if (HWND path = GetDlgItem(panel, mount_control::Path)) {
        shown.text = getWindowText(path);
        shown.status = getWindowText(GetDlgItem(panel, mount_control::Status));
        shown.mountCaption = getWindowText(GetDlgItem(panel, mount_control::Mount));
        shown.mountEnabled = IsWindowEnabled(GetDlgItem(panel, mount_control::Mount)) != FALSE;
        // The three drive buttons have consecutive ids, so DriveA + 2 is the one for C:.
        for (int32_t drive = 0; drive < 3; ++drive) {
            if (SendMessageW(GetDlgItem(panel, mount_control::DriveA + drive), BM_GETCHECK, 0, 0) == BST_CHECKED)
                shown.drive = drive;
        }
    }
    return shown;
}

// SendMessage returns after the button's handler has run, so a readPanel right after a click sees
// its effect. If the handler opens another modal panel, the click returns once that panel has
// closed.
void click(HWND panel, int32_t id)
{
    SendMessageW(GetDlgItem(panel, id), BM_CLICK, 0, 0);
}

// Set by a thread timer: proof that this thread's messages are being dispatched.
HANDLE timerSeen = nullptr;

// A timer callback gets no pointer of the caller's own, which is why the event sits in a global.
void CALLBACK onTestTimer(HWND, UINT, UINT_PTR, DWORD)
{
    SetEvent(timerSeen);
}

// Real files, because the code under test opens and classifies what it is offered. There is one
// for each route: both image kinds, a damaged image, a folder, a program, an archive and a file
// that merely has an image's extension.
class MediaMountTest : public windowtest::MediaViewFixture {
protected:
    MediaMountTest()
    {
        // 368,640 bytes are 720 sectors of 512, a 360 KB floppy.
        floppy = write("game.img", makeBlankFloppyImage(368'640));
        testdisk::TestDisk disk;
        disk.addFile(0, "README.TXT", {1, 2});
        hardDisk = write("c.hdd", disk.image);
        // Flips one bit in an allocation table so that it no longer matches its copy. The good
        // image is already on disk by now, so just the second file carries the damage.
        disk.image[disk.fatOffset + 7] ^= 1;
        brokenHardDisk = write("broken.hdd", disk.image);
        std::filesystem::create_directory(files / "GAMES");
        folder = (files / "GAMES").wstring();
        program = write("GAME.COM", {0xCD, 0x20});
        // The signature is enough here: the tests stop at the preview request and nothing unpacks
        // the file.
        zip = write("archive.zip", {'P', 'K', 3, 4, 0, 0, 0, 0});
        // Named like a hard disk but three bytes long, to show that the extension alone does not
        // make an image.
        unsupported = write("notes.hdd", {1, 2, 3});
    }

    std::wstring write(const char* name, const std::vector<uint8_t>& bytes)
    {
        testsupport::writeFile(files / name, bytes);
        return (files / name).wstring();
    }

    // Runs the action with every panel it opens read and cancelled.
    std::vector<ShownPanel> closingEveryPanel(const std::function<void()>& action)
    {
        std::vector<ShownPanel> shown;
        // Four steps are more than the flows here should open, so an unexpected extra panel is
        // recorded and closed as well, and the caller's count check reports it instead of the test
        // hanging in a modal loop.
        std::vector<PanelStep> steps(4, [&shown](HWND panel) {
            shown.push_back(readPanel(panel));
            // Posted, not sent: the panel closes from its own message loop after this step has
            // returned.
            PostMessageW(panel, WM_CLOSE, 0, 0);
        });
        PanelScript script(std::move(steps));
        action();
        return shown;
    }

    // The target is the place the paths were dropped on: 0 for A:, 1 for B:, 2 for C: and -1 for
    // none.
    std::vector<ShownPanel> offer(std::vector<std::wstring> paths, int32_t target)
    {
        return closingEveryPanel([&] { view.acceptPaths(paths, target); });
    }

    testsupport::TempDir files;
    std::wstring floppy;
    std::wstring hardDisk;
    std::wstring brokenHardDisk;
    std::wstring folder;
    std::wstring program;
    std::wstring zip;
    std::wstring unsupported;
};

// Each case must open exactly one panel, and cancelling that panel must leave no request behind. A
// route that sent something before asking would fail the last check.
TEST_F(MediaMountTest, EachOfferedPathShowsItsMessageChoiceOrDialog)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> paths;
        int32_t target;
        std::wstring title;
        std::wstring text;
    };
    // The floppy bays are strict: one file, and a floppy image. C: and no target ask first,
    // because a hard-disk image can be mounted as the new C: or copied as a plain file into the
    // current one.
    const Case cases[] = {
        {"floppy on the A: bay", {floppy}, 0, kMountDialogTitle, floppy},
        {"floppy on the B: bay", {floppy}, 1, kMountDialogTitle, floppy},
        {"hard disk on the B: bay", {hardDisk}, 1, kMediaMessageTitle, pathroutetext::kNotAFloppy},
        {"folder on the A: bay", {folder}, 0, kMediaMessageTitle, pathroutetext::kNotAFloppy},
        {"two files on the A: bay", {floppy, program}, 0, kMediaMessageTitle, pathroutetext::kOneFloppyAtATime},
        {"hard disk on no target",
         {hardDisk},
         -1,
         L"Hard-disk image detected",
         L"Mounting switches the active C: disk. Importing copies the image file into the existing C: without "
         L"mounting it."},
        {"hard disk on C:",
         {hardDisk},
         2,
         L"Hard-disk image detected",
         L"Mounting switches the active C: disk. Importing copies the image file into the existing C: without "
         L"mounting it."},
        {"floppy on no target", {floppy}, -1, L"Floppy image detected", L"game.img"},
        {"unsupported image",
         {unsupported},
         -1,
         kMediaMessageTitle,
         L"Unsupported or malformed image/archive. Use a raw floppy, partitioned FAT16 disk, or ZIP archive"},
        {"hard disk that fails its checks",
         {brokenHardDisk},
         -1,
         kMediaMessageTitle,
         L"The two C: allocation tables disagree. Restore a valid backup first."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<ShownPanel> shown = offer(test.paths, test.target);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, test.title);
        EXPECT_EQ(shown[0].text, test.text);
        // Other panels have no drive buttons, so the drive is compared for the dialog alone.
        if (test.title == kMountDialogTitle) {
            EXPECT_EQ(shown[0].drive, test.target) << "the bay's drive";
        }
        EXPECT_TRUE(requests.empty());
    }
}

// Several files together count as software even if one is a floppy image, and so does a floppy
// image dropped on C:, which has no floppy bay.
TEST_F(MediaMountTest, SoftwareGoesToTheImportFlowAndAZipToItsPreview)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> paths;
        int32_t target;
    };
    const Case imports[] = {
        {"two files on no target", {floppy, program}, -1},
        {"floppy on C:", {floppy}, 2},
        {"folder on no target", {folder}, -1},
        {"program on C:", {program}, 2},
    };
    for (const Case& test : imports) {
        SCOPED_TRACE(test.name);
        // The import flow asks for a destination first; nothing else may show.
        for (const ShownPanel& panel : offer(test.paths, test.target))
            EXPECT_EQ(panel.title, kImportDestinationTitle);
        EXPECT_TRUE(requests.empty());
    }

    // No panel comes first: the archive goes straight to a preview request, even when dropped on
    // C:.
    EXPECT_TRUE(offer({zip}, 2).empty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::PreviewZip);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{zip});
}

// Follows the choice panel into the dialog it opens, one script step per panel. The choice must
// carry both the drive and the image along, so that neither has to be picked again.
TEST_F(MediaMountTest, TheDetectedChoicesLeadToTheMountDialogOfTheirDrive)
{
    std::vector<ShownPanel> shown;
    PanelScript mountOnC({[](HWND panel) { click(panel, 101); },
                          [&](HWND panel) {
                              shown.push_back(readPanel(panel));
                              PostMessageW(panel, WM_CLOSE, 0, 0);
                          }});
    view.acceptPaths({hardDisk}, -1);
    // True once both steps have run, so a choice that opened no dialog fails here and not at the
    // empty list below.
    ASSERT_TRUE(mountOnC.finished());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, kMountDialogTitle);
    EXPECT_EQ(shown[0].drive, 2);
    EXPECT_EQ(shown[0].text, hardDisk);
    EXPECT_EQ(shown[0].status, mountdialogtext::kHardDiskReady);
    EXPECT_TRUE(requests.empty()) << "the dialog was cancelled";

    // Two steps are enough to reach the request: mounting a floppy asks no further question,
    // unlike a switch of C:.
    PanelScript mountOnB(
        {[](HWND panel) { click(panel, 102); }, [](HWND panel) { click(panel, mount_control::Mount); }});
    view.acceptPaths({floppy}, -1);
    ASSERT_TRUE(mountOnB.finished());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::MountFloppy);
    EXPECT_EQ(requests[0].drive, kDriveB);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{floppy});
    // The write-protect box was left alone, and the request carries its state in this field.
    EXPECT_FALSE(requests[0].enabled);
}

// Changing the drive judges the same image again: a hard disk is refused on A: and accepted on C:.
// Declining comes first in the loop, so the single request counted in the second pass can only
// come from accepting.
TEST_F(MediaMountTest, AHardDiskImageOnAFitsOnlyOnceCIsChosenAndSwitchingCAsksFirst)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        ShownPanel onA;
        ShownPanel onC;
        std::wstring confirmTitle;
        PanelScript script({[&](HWND panel) {
                                onA = readPanel(panel);
                                click(panel, mount_control::DriveA + 2);
                                // Read before the next clicks, while the dialog still shows the
                                // verdict for C:.
                                onC = readPanel(panel);
                                click(panel, mount_control::WriteProtect);
                                click(panel, mount_control::Mount);
                            },
                            [&](HWND panel) {
                                // This panel opens from inside the Mount click of the first step.
                                // Its button 1 accepts the switch; closing the window declines it.
                                confirmTitle = getWindowText(panel);
                                if (accept)
                                    click(panel, 1);
                                else
                                    PostMessageW(panel, WM_CLOSE, 0, 0);
                            }});
        view.showMountDialog(0, hardDisk);
        ASSERT_TRUE(script.finished());
        EXPECT_EQ(onA.drive, 0);
        EXPECT_EQ(onA.status, mountdialogtext::kIncompatible);
        EXPECT_FALSE(onA.mountEnabled);
        EXPECT_EQ(onC.drive, 2);
        EXPECT_EQ(onC.status, mountdialogtext::kHardDiskReady);
        EXPECT_TRUE(onC.mountEnabled);
        EXPECT_EQ(confirmTitle, L"Switch C: hard disk");
        if (!accept) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, MediaRequestKind::ChangeHardDisk);
        EXPECT_EQ(requests[0].drive, kDriveC);
        EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{hardDisk});
        EXPECT_TRUE(requests[0].enabled) << "the write-protect box";
    }
}

// Copying a folder into C: leaves the mounted disk in place, so the question asked before a switch
// of C: has no purpose here and must not appear.
TEST_F(MediaMountTest, SoftwareChosenForCIsCopiedWithoutTheRestartQuestion)
{
    std::vector<ShownPanel> shown;
    // One step function serves all panels: the first one gets its Mount button pressed, later ones
    // are just read and cancelled.
    std::vector<PanelStep> steps(3, [&shown](HWND panel) {
        shown.push_back(readPanel(panel));
        if (shown.size() == 1)
            click(panel, mount_control::Mount);
        else
            PostMessageW(panel, WM_CLOSE, 0, 0);
    });
    PanelScript script(std::move(steps));
    view.showMountDialog(2, folder);
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].mountCaption, mountdialogtext::kCopyToC);
    EXPECT_EQ(shown[0].status, mountdialogtext::kSoftwareForC);
    EXPECT_TRUE(shown[0].mountEnabled);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].title, kImportDestinationTitle) << "no restart question before the destination";
    EXPECT_TRUE(requests.empty());
}

TEST_F(MediaMountTest, WithoutAnImageMountWaitsForBrowseWhoseFilterFollowsTheDrive)
{
    ShownPanel before;
    ShownPanel afterBrowse;
    // What the fake file picker will return. It answers within the Browse click, so the dialog can
    // be read again right afterwards.
    openFilesAnswer = {floppy};
    PanelScript script({[&](HWND panel) {
        before = readPanel(panel);
        click(panel, mount_control::Browse);
        afterBrowse = readPanel(panel);
        click(panel, mount_control::WriteProtect);
        click(panel, mount_control::Mount);
    }});
    view.showMountDialog(1, std::nullopt);
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(before.text, L"");
    EXPECT_EQ(before.status, mountdialogtext::kBrowseFirst);
    EXPECT_FALSE(before.mountEnabled);
    ASSERT_EQ(pickerCalls, std::vector<std::wstring>{kChooseImageTitle});
    // Filter 0 belongs to the floppy drives and filter 1 to C:. The dialog was opened on B:, so
    // the floppy filter is expected.
    EXPECT_EQ(pickerFilters.back(), imageDialogFilter(0));
    EXPECT_EQ(afterBrowse.text, floppy);
    EXPECT_EQ(afterBrowse.status, mountdialogtext::kFloppyReady);
    EXPECT_TRUE(afterBrowse.mountEnabled);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::MountFloppy);
    EXPECT_EQ(requests[0].drive, kDriveB);
    EXPECT_TRUE(requests[0].enabled) << "the write-protect box";

    // On C: the picker offers hard disks; a cancelled pick keeps the dialog as it was.
    openFilesAnswer.clear();
    ShownPanel cancelled;
    PanelScript onC({[&](HWND panel) {
        click(panel, mount_control::Browse);
        cancelled = readPanel(panel);
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    view.showMountDialog(2, std::nullopt);
    ASSERT_TRUE(onC.finished());
    EXPECT_EQ(pickerFilters.back(), imageDialogFilter(1));
    EXPECT_EQ(cancelled.status, mountdialogtext::kBrowseFirst);
    EXPECT_FALSE(cancelled.mountEnabled);
    EXPECT_EQ(requests.size(), 1u);
}

// The damaged image is reported with the checker's own words, so the user learns what is wrong and
// not merely that it does not fit.
TEST_F(MediaMountTest, AClassificationErrorIsTheStatusAndKeepsMountDisabled)
{
    const std::vector<ShownPanel> shown = closingEveryPanel([&] { view.showMountDialog(2, brokenHardDisk); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].status, L"The two C: allocation tables disagree. Restore a valid backup first.");
    EXPECT_FALSE(shown[0].mountEnabled);
    // The caption stays at Mount: an image that fails its checks is not taken for software to
    // copy, even with C: chosen.
    EXPECT_EQ(shown[0].mountCaption, mountdialogtext::kMount);
}

// The same refusal covers a drop and a pick. Once the request is answered, the same drop opens the
// dialog, so it was the running request that stood in the way.
TEST_F(MediaMountTest, ADropOrAPickWhileBusyShowsTheBusyMessage)
{
    manager.startOperation(MediaRequest{});
    ASSERT_TRUE(manager.busy());
    const std::vector<ShownPanel> dropped = closingEveryPanel([&] { view.acceptDrop({floppy}, 0); });
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].title, kMediaMessageTitle);
    EXPECT_EQ(dropped[0].text, mediamanagertext::kBusy);
    const std::vector<ShownPanel> picked = offer({floppy}, 0);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].text, mediamanagertext::kBusy);
    EXPECT_EQ(requests.size(), 1u);
    // The busy check comes before the file is opened, so a refused path costs no read of a
    // possibly large image.
    EXPECT_EQ(classifications.load(), 0);

    answer(MediaResult{true, L"", {}, "C:\\", 0});
    const std::vector<ShownPanel> idle = closingEveryPanel([&] { view.acceptDrop({floppy}, 0); });
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].title, kMountDialogTitle);
}

// Checking a hard disk means reading much of it, so the verdict is kept per file. The count goes 1
// for the good image, however often it is offered, 2 with the damaged one and 3 after the good one
// has changed.
TEST_F(MediaMountTest, AHardDiskImageIsClassifiedOnceUntilItChanges)
{
    offer({hardDisk}, -1);
    offer({hardDisk}, 2);
    EXPECT_EQ(classifications.load(), 1);

    // Every drive change of the dialog uses the same classification.
    PanelScript clicks({[](HWND panel) {
        // Passes through every drive and returns to C:, with verdicts that differ between A:, B:
        // and C:, yet no click may read the image again.
        for (int32_t drive : {1, 2, 0, 2})
            click(panel, mount_control::DriveA + drive);
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    view.showMountDialog(0, hardDisk);
    ASSERT_TRUE(clicks.finished());
    EXPECT_EQ(classifications.load(), 1);

    // A failed check is kept as well: the file was read and did not pass.
    offer({brokenHardDisk}, -1);
    offer({brokenHardDisk}, -1);
    EXPECT_EQ(classifications.load(), 2);

    const auto written = std::filesystem::last_write_time(hardDisk);
    // The content stays the same; moving the write time on by one hour is enough to make the kept
    // verdict stale.
    std::filesystem::last_write_time(hardDisk, written + std::chrono::hours(1));
    const std::vector<ShownPanel> changed = offer({hardDisk}, -1);
    EXPECT_EQ(classifications.load(), 3) << "a changed file is read again";
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].title, L"Hard-disk image detected");
}

// The classifier waits for a thread timer that only a dispatching thread can run.
TEST_F(MediaMountTest, TheWindowKeepsDispatchingWhileAHardDiskImageIsChecked)
{
    // Manual reset, so the event stays signalled after the first timer tick however late the
    // classifier starts to wait.
    timerSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Seen {
        std::atomic<bool> timerBeforeTheEnd{false};
        std::atomic<bool> ownerDisabled{false};
    };
    // Shared ownership keeps the flags alive for as long as the classifier holds its copy, even
    // past the end of this scope.
    auto seen = std::make_shared<Seen>();
    HWND ownerWindow = owner.hwnd;
    HANDLE timerEvent = timerSeen;
    // Handles are captured by value, so the classifier does not reach into the fixture from the
    // thread it runs on. Run on the window's own thread it would block the very timer it waits
    // for.
    classifier = [seen, ownerWindow, timerEvent](const std::filesystem::path& path) {
        seen->ownerDisabled = IsWindowEnabled(ownerWindow) == FALSE;
        // The limit turns a window that does not dispatch into a failed check after ten seconds,
        // instead of a hang.
        seen->timerBeforeTheEnd = WaitForSingleObject(timerEvent, 10'000) == WAIT_OBJECT_0;
        return classifyMediaFile(path);
    };
    // With no window given, the timer's messages go to this thread's queue, and the callback runs
    // when a loop here dispatches them.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &onTestTimer);
    const std::vector<ShownPanel> shown = offer({hardDisk}, -1);
    // Stopped before the event is closed, so that a late tick cannot signal a closed handle.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(seen->timerBeforeTheEnd) << "the timer ran while the image was checked";
    EXPECT_TRUE(seen->ownerDisabled) << "nothing takes input meanwhile";
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd)) << "enabled again afterwards";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, L"Hard-disk image detected");
    CloseHandle(timerSeen);
    timerSeen = nullptr;
}

// The check runs on a worker that cannot be interrupted, so on quit the window must stop waiting
// and leave the worker to end by itself. The gate holds the worker in place to prove that the wait
// ends first.
TEST_F(MediaMountTest, TheProgramClosingDuringTheCheckEndsTheWaitAndOffersNothing)
{
    struct Gate {
        HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE worker = nullptr;
        // The test and the classifier share the gate, so the handles are closed when the last of
        // them lets go and not while the worker may still use them.
        ~Gate()
        {
            CloseHandle(started);
            CloseHandle(release);
            if (worker != nullptr)
                CloseHandle(worker);
        }
    };
    auto gate = std::make_shared<Gate>();
    classifier = [gate](const std::filesystem::path& path) {
        // GetCurrentThread returns a pseudo handle that means the calling thread wherever it is
        // used. The copy is a real handle, which the test thread can wait on.
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gate->worker, SYNCHRONIZE, FALSE,
                        0);
        // Signalled after the worker handle is stored, so whoever has seen this event may read
        // that handle.
        SetEvent(gate->started);
        WaitForSingleObject(gate->release, 10'000);
        return classifyMediaFile(path);
    };
    // The quit is already pending when the wait begins, so the very first pass of its loop has to
    // deal with it.
    PostQuitMessage(7);
    const std::vector<ShownPanel> shown = offer({hardDisk}, -1);
    MSG quit{};
    // The wait took the quit message out of the queue and has to post it again with its code, 7,
    // or the program's main loop would never see it. Removing it here keeps it from ending the
    // loops of later tests.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is passed on";
    EXPECT_EQ(quit.wParam, 7u);
    // Neither a choice nor an error appears: a program that is closing has no one left to ask.
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));

    // The worker finishes on its own once let go (and before the files go).
    SetEvent(gate->release);
    // Must come before the next wait, since the worker may be slow to start and its handle is null
    // until then.
    ASSERT_EQ(WaitForSingleObject(gate->started, 10'000), WAIT_OBJECT_0);
    // A thread handle is signalled when the thread ends, so after this the image is no longer
    // being read and the temp folder can be removed.
    EXPECT_EQ(WaitForSingleObject(gate->worker, 10'000), WAIT_OBJECT_0);
}

}  // namespace
#endif
