// Offered paths and the Mount Drive dialog.
#include "ui/media/media_manager_view_win32.h"

#include "diskfs/media_classification.h"
#include "host/host_fs.h"
#include "ui/media/background_wait_win32.h"
#include "ui/media/media_path_route.h"
#include "ui/media/mount_dialog_win32.h"
#include "ui/panels/choice_panel_win32.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace {

enum class HardDiskOfferAnswer : int32_t { MountAsC = 101, CopyIntoC = 102 };
enum class FloppyOfferAnswer : int32_t { MountAsA = 101, MountAsB = 102, CopyIntoC = 103 };

// Nothing is mounted or copied here: mounting goes on to the dialog preset to C:, where the
// restart is still confirmed, and copying goes on to the import. A closed panel matches neither
// answer, so nothing happens.
void askHardDisk(MediaManagerWindowsView& view, std::wstring path, HWND owner)
{
    const std::optional<HardDiskOfferAnswer> answer = askChoice<HardDiskOfferAnswer>(
        owner, L"Hard-disk image detected",
        L"Mounting switches the active C: disk. Importing copies the image file into the existing C: "
        L"without mounting it.",
        {{HardDiskOfferAnswer::MountAsC, L"Mount as C: (confirm before switching)"},
         {HardDiskOfferAnswer::CopyIntoC, L"Copy this image file into C:"}});
    if (answer == HardDiskOfferAnswer::MountAsC)
        view.showMountDialog(2, std::move(path));
    else if (answer == HardDiskOfferAnswer::CopyIntoC)
        view.runImportFlow({std::move(path)}, false);
}

void askFloppy(MediaManagerWindowsView& view, std::wstring path, HWND owner)
{
    // The panel shows the file name alone, without its folders. A: and B: become slots 0 and 1 of
    // the mount dialog.
    const std::optional<FloppyOfferAnswer> answer =
        askChoice<FloppyOfferAnswer>(owner, L"Floppy image detected", hostWideText(hostPathFromWide(path).filename()),
                                     {{FloppyOfferAnswer::MountAsA, L"Mount as A:"},
                                      {FloppyOfferAnswer::MountAsB, L"Mount as B:"},
                                      {FloppyOfferAnswer::CopyIntoC, L"Copy image file into C:"}});
    if (answer == FloppyOfferAnswer::MountAsA)
        view.showMountDialog(0, std::move(path));
    else if (answer == FloppyOfferAnswer::MountAsB)
        view.showMountDialog(1, std::move(path));
    else if (answer == FloppyOfferAnswer::CopyIntoC)
        view.runImportFlow({std::move(path)}, false);
}

}  // namespace

void MediaManagerWindowsView::acceptDrop(std::vector<std::wstring> paths, int32_t target)
{
    acceptPaths(std::move(paths), target);
}

void MediaManagerWindowsView::acceptPaths(std::vector<std::wstring> paths, int32_t target)
{
    // The empty list is tested first, so an offer with no paths does not bring up the busy
    // message.
    if (paths.empty() || manager_->refuseWhileBusy())
        return;
    // Paths can arrive from a drop without passing through onCommand, so errors are caught and
    // shown here as well.
    try {
        MediaClassification classified;
        // Only a single path is classified. For several, the kind keeps its default value and the
        // route is chosen with the number of paths and the target.
        if (paths.size() == 1) {
            std::optional<MediaClassification> known = classifyOffered(paths.front(), dialogOwner());
            // No classification means the wait was given up or a window went away, so the offer
            // ends without a message.
            if (!known)
                return;
            classified = std::move(*known);
        }
        switch (routeMediaPaths(paths.size(), target, classified.kind)) {
        case PathRoute::Nothing:
            return;
        case PathRoute::OneFloppyAtATime:
            showMessage(pathroutetext::kOneFloppyAtATime);
            return;
        case PathRoute::NotAFloppy:
            showMessage(pathroutetext::kNotAFloppy);
            return;
        case PathRoute::MountFloppyOnBay:
            // For this route the target is used directly as the drive slot.
            showMountDialog(target, std::move(paths.front()));
            return;
        case PathRoute::Describe:
            showMessage(classified.description);
            return;
        case PathRoute::PreviewZip: {
            MediaRequest request;
            request.kind = MediaRequestKind::PreviewZip;
            request.paths = std::move(paths);
            // Only starts the listing; the manager hands the result back later through previewZip.
            manager_->startOperation(std::move(request));
            return;
        }
        case PathRoute::AskHardDisk:
            askHardDisk(*this, std::move(paths.front()), dialogOwner());
            return;
        case PathRoute::AskFloppy:
            askFloppy(*this, std::move(paths.front()), dialogOwner());
            return;
        case PathRoute::Import:
            runImportFlow(std::move(paths), false);
            return;
        }
    } catch (const std::exception& error) {
        showMessage(errorText(error));
    }
}

std::optional<MediaClassification> MediaManagerWindowsView::classifyOffered(const std::wstring& path, HWND waitOwner)
{
    const std::filesystem::path file = hostPathFromWide(path);
    // Taken before the file is read and stored with the outcome. If the file changes during the
    // read, its next stamp no longer matches the kept one, and it is read again.
    const std::optional<FileStamp> stamp = fileStamp(file);
    // Folders, missing files and files of no hard-disk size: a header read at most.
    if (!stamp || !readWholeToClassify(stamp->bytes))
        return hooks_.classify(file);
    if (const ClassificationOutcome* known = classifications_.find(path, *stamp))
        return known->take();

    // The worker owns what it touches: the wait may be given up while it reads.
    auto outcome = std::make_shared<ClassificationOutcome>();
    const bool finished = runWhileDispatching(
        waitOwner, [outcome, file, classify = hooks_.classify] { *outcome = classifyCatching(file, classify); });
    // Messages are dispatched during the wait, so either window may have been destroyed by now. A
    // null waitOwner is allowed and is not tested.
    if (!finished || !IsWindow(ownerWindow_) || (waitOwner != nullptr && !IsWindow(waitOwner)))
        return std::nullopt;
    // An outcome that is not keepable is still returned once, but the next offer of the same file
    // reads it again.
    if (outcome->keepable)
        classifications_.keep(path, *stamp, *outcome);
    return outcome->take();
}

bool MediaManagerWindowsView::checkOffThread(HWND waitOwner, std::function<void()> check)
{
    // Shared with the worker, which may still be running, and may still write to it, after a wait
    // that was given up has returned.
    auto failure = std::make_shared<std::exception_ptr>();
    // An exception cannot cross threads by itself, so the worker stores it and the calling thread
    // throws it again below.
    const bool finished = runWhileDispatching(waitOwner, [failure, check = std::move(check)] {
        try {
            check();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    // The stored exception is looked at only after this test, because an unfinished worker could
    // still be writing it.
    if (!finished || !IsWindow(ownerWindow_) || (waitOwner != nullptr && !IsWindow(waitOwner)))
        return false;
    if (*failure)
        std::rethrow_exception(*failure);
    return true;
}

void MediaManagerWindowsView::showMountDialog(int32_t drive, std::optional<std::wstring> path)
{
    // The dialog classifies images through the callback and passes its own wait owner, so its
    // reads share the cache with offered paths.
    const std::optional<MountChoice> choice = runMountDialog(
        dialogOwner(), drive, std::move(path),
        [this](const std::wstring& image, HWND waitOwner) { return classifyOffered(image, waitOwner); },
        hooks_.pickers.openFiles);
    if (!choice)
        return;
    // Uses the drive chosen in the dialog, not the one passed in. Only C: needs the checks below;
    // a floppy goes straight to the request.
    if (choice->drive == 2) {
        // An unchanged hard-disk image whose outcome was kept is answered from the cache here,
        // without a second full read.
        const std::optional<MediaClassification> classified = classifyOffered(choice->path, dialogOwner());
        if (!classified)
            return;
        // A folder or an ordinary DOS file is copied into C: rather than mounted, so it leaves
        // before the restart question is asked.
        if (classified->kind == MediaKind::WindowsFolder || classified->kind == MediaKind::DosFile) {
            runImportFlow({choice->path}, false);
            return;
        }
        if (!confirmRestart(L"Switch C: hard disk"))
            return;
    }
    MediaRequest request;
    // Slot 2 gives ChangeHardDisk and any other slot MountFloppy; choosing B:, for example, sends
    // MountFloppy with slot 1.
    request.kind = choice->drive == 2 ? MediaRequestKind::ChangeHardDisk : MediaRequestKind::MountFloppy;
    request.drive = DriveNumber::fromSlot(choice->drive);
    request.paths = {choice->path};
    // For both kinds of mount this field carries the dialog's write-protection choice.
    request.enabled = choice->writeProtect;
    manager_->startOperation(std::move(request));
}
