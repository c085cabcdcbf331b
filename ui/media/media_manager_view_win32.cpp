/*
 * Turns media commands into dialogs and then into requests for the attached manager, and shows the
 * manager's messages and questions as panels. Commands enter through onCommand, which refuses them
 * while a request is outstanding; runCommand then opens a drive, submits a request directly or
 * asks the user first. attach must come before open or a command, because both work through
 * manager_. The media window is made on first use and reads the same manager, so the drive and
 * list mode are set there before the window is refreshed.
 */
#include "ui/media/media_manager_view_win32.h"

#include "host/profile_file.h"
#include "ui/display_settings_file_win32.h"
#include "ui/main_window_win32.h"
#include "ui/media/import_choices.h"
#include "ui/media/media_commands.h"
#include "ui/media/media_path_route.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/owner_chain_win32.h"
#include "ui/panels/unattended_panels.h"

#include <exception>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr wchar_t kFirstRunHint[] =
    L"A: and B: - click a floppy bay to insert or change a disk.\n"
    L"C: - click Manage to add DOS programs, browse files or make a backup.\n\n"
    L"You can drag files, folders, ZIP archives and raw disk images onto the computer.\n\n"
    L"CD/ISO and direct host-folder mounting are unavailable with this machine.";

// The switch in addOrMount has no default label, so an answer added here needs its own case there.
enum class AddOrMountAnswer : int32_t { CopyFiles = 101, CopyFolder = 102, MountImage = 103, InstallZip = 104 };
enum class NewHardDiskAnswer : int32_t { Create = 101 };

}  // namespace

MediaManagerWindowsView::MediaManagerWindowsView(HWND ownerWindow, std::wstring dataFolder, MediaViewHooks hooks)
    : ownerWindow_(ownerWindow), dataFolder_(std::move(dataFolder)), hooks_(std::move(hooks))
{
    // Wrapped once here, so later uses of hooks_.pickers, including the openFiles handed to the
    // mount dialog, get the wrapped pickers.
    hooks_.pickers = pickersOverDisabledOwners(std::move(hooks_.pickers));
}

// Asked again for each panel: a media window the user closed is hidden while window_ stays set, so
// existence alone does not make it a usable owner.
HWND MediaManagerWindowsView::dialogOwner() const
{
    return window_ && window_->visible() ? window_->hwnd() : ownerWindow_;
}

void MediaManagerWindowsView::setHint(const std::wstring& text)
{
    // Kept even when there is no window yet; open passes it to the window it makes later.
    hint_ = text;
    if (window_)
        window_->setHint(text);
}

void MediaManagerWindowsView::refresh()
{
    // The manager refreshes on every tick, also before the media window has first been opened,
    // when there is nothing to update.
    if (window_)
        window_->refreshStatus();
}

void MediaManagerWindowsView::fillList()
{
    if (window_)
        window_->fillList();
}

void MediaManagerWindowsView::open(int32_t drive)
{
    releaseInput();
    // Drive and mode go in first, because the window takes its status and its list from the
    // manager's state.
    manager_->setCurrentDrive(drive);
    manager_->setRecentMode(false);
    if (!window_) {
        // The callback captures this view; that holds because the view owns the window through
        // window_.
        window_ = std::make_unique<MediaWindow>(ownerWindow_, *manager_, [this](int32_t id) { onCommand(id); });
        window_->setHint(hint_);
    }
    window_->show();
    window_->refreshStatus();
    // Only C: (slot 2) has its folder read again, and only with no request outstanding. open(0),
    // or open(2) while busy, just fills the list from what the manager already holds.
    if (drive == 2 && !manager_->busy())
        manager_->refreshFolder();
    else
        window_->fillList();
}

void MediaManagerWindowsView::onCommand(int32_t id)
{
    // The busy check comes before releaseInput, so a refused command only shows the message. Steps
    // that continue a command call runCommand directly and rely on this check and on the try block
    // below.
    if (manager_->busy()) {
        showMessage(mediacommandtext::kBusy);
        return;
    }
    releaseInput();
    try {
        runCommand(id);
    } catch (const std::exception& error) {
        showMessage(errorText(error));
    }
}

// The first match wins: an id that names a drive opens the window on it, an id that gives a
// complete request from the current drive and status is submitted, and what is left reaches the
// switch. An id that is not a media command does nothing.
void MediaManagerWindowsView::runCommand(int32_t id)
{
    if (const std::optional<int32_t> drive = mediaCommandDrive(id)) {
        open(*drive);
        return;
    }
    if (std::optional<MediaRequest> request = directMediaRequest(id, manager_->currentDrive(), manager_->status())) {
        manager_->startOperation(std::move(*request));
        return;
    }
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    if (!command)
        return;
    const int32_t drive = manager_->currentDrive();
    switch (*command) {
    case MediaCommand::MountOrImport:
        addOrMount();
        return;
    case MediaCommand::HostFolders:
        showMessage(mediacommandtext::kNoHostFolders);
        return;
    case MediaCommand::CopyFolder:
        if (std::optional<std::wstring> folder =
                hooks_.pickers.folder(dialogOwner(), L"Copy an entire folder and its contents to C:"))
            runImportFlow({std::move(*folder)}, false);
        return;
    case MediaCommand::CopyFiles: {
        std::vector<std::wstring> files = hooks_.pickers.openFiles(
            dialogOwner(), L"Copy files to C: - select EXE, COM, BAT, or any files", allFilesFilter(), true);
        if (!files.empty())
            runImportFlow(std::move(files), false);
        return;
    }
    case MediaCommand::InstallZip: {
        // The filter is a list of strings divided by embedded nulls, so it is copied with an
        // explicit length; a plain conversion would stop after the first string. std::size counts
        // 28 characters, including the literal's own terminator, which gives the double null that
        // ends the list.
        static constexpr wchar_t kZipFilter[] = L"ZIP archives (*.zip)\0*.zip\0";
        std::vector<std::wstring> zip = hooks_.pickers.openFiles(
            dialogOwner(), L"Install from ZIP", std::wstring(kZipFilter, std::size(kZipFilter)), false);
        // Goes through acceptPaths rather than straight to the import, so a picked archive is
        // classified and routed as a dropped one would be.
        if (!zip.empty())
            acceptPaths(std::move(zip), kTargetHardDisk);
        return;
    }
    // Restoring C: means choosing another image for it, so both commands open the dialog on slot 2
    // with no image chosen.
    case MediaCommand::MountHardDisk:
    case MediaCommand::RestoreC:
        showMountDialog(2, std::nullopt);
        return;
    case MediaCommand::NewHardDisk:
        newHardDisk();
        return;
    case MediaCommand::ExportAllOfC:
    case MediaCommand::ExportSelection:
        exportToWindows(id);
        return;
    case MediaCommand::BackUpC:
        saveDiskImage(2);
        return;
    case MediaCommand::DriveInformation:
        showDriveInformation();
        return;
    case MediaCommand::RecentMedia:
        // A window closed by the user is only hidden: it shows again, as a new one would.
        if (!window_ || !window_->visible())
            open(drive == 2 ? 0 : drive);
        // Must follow open, which switches recent mode off. For C: the window is opened on A:
        // instead, since open(2) could start a folder refresh.
        showRecent();
        return;
    case MediaCommand::NewFloppy: {
        const int32_t choice = showChoicePanel(dialogOwner(), L"Create a blank floppy",
                                               L"The disk is formatted as FAT12 and is not a boot disk.",
                                               choiceEntries(blankFloppyChoices()));
        if (std::optional<MediaRequest> request = blankFloppyRequest(choice, drive))
            manager_->startOperation(std::move(*request));
        return;
    }
    case MediaCommand::ExportDiskImage:
        saveDiskImage(drive);
        return;
    case MediaCommand::NewFolder:
        editDosEntry(DosItemOperation::NewFolder);
        return;
    case MediaCommand::Rename:
        editDosEntry(DosItemOperation::Rename);
        return;
    case MediaCommand::Delete:
        editDosEntry(DosItemOperation::Delete);
        return;
    case MediaCommand::UpFolder:
        manager_->openParentFolder();
        return;
    case MediaCommand::OpenFolder:
        // The same command serves both lists: in recent mode it opens the remembered item,
        // otherwise it enters the selected folder. A selected file, no selection or no window does
        // nothing.
        if (manager_->recentMode()) {
            openRecentItem();
            return;
        }
        if (const DosDirEntry* entry = window_ ? window_->selectedEntry() : nullptr;
            entry != nullptr && entry->isFolder)
            manager_->openFolder(entry->name);
        return;
    case MediaCommand::LaunchCommand:
        showLaunchCommand();
        return;
    case MediaCommand::InsertOrChange:
        // C: gets the question between copying and mounting, the floppy slots 0 and 1 go straight
        // to the mount dialog, and D: (slot 3) does nothing.
        if (drive == 2)
            addOrMount();
        else if (drive == 0 || drive == 1)
            showMountDialog(drive, std::nullopt);
        return;
    case MediaCommand::OpenManager:
    case MediaCommand::DriveA:
    case MediaCommand::DriveB:
    case MediaCommand::DriveC:
    case MediaCommand::DriveD:
    case MediaCommand::Eject:
    case MediaCommand::ClearRecent:
    case MediaCommand::RestoreRemovable:
    case MediaCommand::WriteProtection:
        return;  // opened a drive or sent its request above (nothing for a drive without one)
    }
}

// Three of the answers run the matching command through runCommand, so they behave as if chosen
// directly. A closed panel gives no answer and ends here.
void MediaManagerWindowsView::addOrMount()
{
    const std::optional<AddOrMountAnswer> answer = askChoice<AddOrMountAnswer>(
        dialogOwner(), L"Add software or mount a disk",
        L"Copy EXE files and complete program folders into your existing C: drive.",
        {{AddOrMountAnswer::CopyFiles, L"Copy files to C: (EXE, COM, BAT, or any files)..."},
         {AddOrMountAnswer::CopyFolder, L"Copy an entire folder to C:..."},
         {AddOrMountAnswer::MountImage, L"Mount a floppy or hard-disk image..."},
         {AddOrMountAnswer::InstallZip, L"Extract a ZIP into C:..."}});
    if (!answer)
        return;
    switch (*answer) {
    case AddOrMountAnswer::CopyFiles:
        runCommand(mediaCommandId(MediaCommand::CopyFiles));
        return;
    case AddOrMountAnswer::CopyFolder:
        runCommand(mediaCommandId(MediaCommand::CopyFolder));
        return;
    case AddOrMountAnswer::MountImage: {
        std::vector<std::wstring> image =
            hooks_.pickers.openFiles(dialogOwner(), L"Choose a disk image to mount", allFilesFilter(), false);
        // With no target drive, the route depends on what the file turns out to be.
        if (!image.empty())
            acceptPaths(std::move(image), kTargetNone);
        return;
    }
    case AddOrMountAnswer::InstallZip:
        runCommand(mediaCommandId(MediaCommand::InstallZip));
        return;
    }
}

void MediaManagerWindowsView::newHardDisk()
{
    const std::optional<NewHardDiskAnswer> answer = askChoice<NewHardDiskAnswer>(
        dialogOwner(), L"Create a new hard disk",
        L"Oxbrin makes a new FAT16 hard disk with DOS already installed from the supplied system-disk template and "
        L"uses it as C:.\n\nThe current C: is backed up and kept as a separate image.",
        {{NewHardDiskAnswer::Create, L"Create the new disk and use it as C:"}});
    // An empty answer also differs from Create, so closing the panel cancels, and the restart
    // question is asked only after Create was chosen.
    if (answer != NewHardDiskAnswer::Create || !confirmRestart(L"Create new C:"))
        return;
    MediaRequest request;
    request.kind = MediaRequestKind::NewHardDisk;
    request.drive = kDriveC;
    manager_->startOperation(std::move(request));
}

bool MediaManagerWindowsView::confirmRestart(const std::wstring& title)
{
    return showConfirmPanel(dialogOwner(), title, kRestartText, L"Continue");
}

void MediaManagerWindowsView::showMessage(const std::wstring& text)
{
    showMessagePanel(dialogOwner(), kMediaMessageTitle, text);
}

void MediaManagerWindowsView::showFirstRunHint()
{
    // Marked before anything is shown, so the hint counts as seen even when the panel is refused
    // or the program ends while the box is open.
    markMediaHintSeen(dataFolder_);
    if (refusePanel(kFirstRunHint))
        return;
    // Looked up once, so the window chain that is disabled and the owner of the box are the same
    // window.
    HWND owner = dialogOwner();
    runOverDisabledOwners(owner,
                          [owner] { MessageBoxW(owner, kFirstRunHint, kFirstRunHintTitle, MB_ICONINFORMATION); });
}

void MediaManagerWindowsView::finishClose()
{
    // Posted, not sent: the main window handles it from its message queue after this call has
    // returned. A first parameter of 0 marks the normal close, unlike closeWithoutSaving.
    PostMessageW(ownerWindow_, static_cast<UINT>(AppMessage::FinishClose), 0, 0);
}

bool MediaManagerWindowsView::askCloseWithoutSaving(const std::wstring& reason)
{
    const std::wstring text = reason +
                              L"\n\nClosing now loses the changes that could not be saved. Keep Oxbrin open to try "
                              L"again after fixing the cause.";
    // Closing the panel without an answer compares unequal to CloseWithoutSaving, so it keeps the
    // program open and the unsaved changes with it.
    return askChoice<CloseFailedAnswer>(dialogOwner(), kCloseFailedTitle, text,
                                        {{CloseFailedAnswer::CloseWithoutSaving, L"Close without saving"},
                                         {CloseFailedAnswer::KeepOpen, L"Keep Oxbrin open"}}) ==
           CloseFailedAnswer::CloseWithoutSaving;
}

void MediaManagerWindowsView::closeWithoutSaving()
{
    // The same message as finishClose; only the first parameter tells the main window that unsaved
    // writes are to be dropped.
    PostMessageW(ownerWindow_, static_cast<UINT>(AppMessage::FinishClose), kCloseWithoutSaving, 0);
}

void MediaManagerWindowsView::releaseInput()
{
    // The hook is optional, and calling an empty std::function would throw.
    if (hooks_.releaseInput)
        hooks_.releaseInput();
}

void MediaManagerWindowsView::afterRestart()
{
    if (hooks_.afterRestart)
        hooks_.afterRestart();
}

ConflictAnswer MediaManagerWindowsView::askConflict(const std::wstring& name)
{
    bool applyToRemaining = false;
    // The panel returns the id of the chosen entry and writes the state of the box through the
    // last argument.
    const int32_t choice =
        showChoicePanel(dialogOwner(), kConflictTitle,
                        L"An item with this DOS name already exists: " + name + L"\nChoose what to do with this item.",
                        choiceEntries(conflictChoices()), &applyToRemaining);
    return ConflictAnswer{choice, applyToRemaining};
}

bool mediaHintPending(const std::wstring& dataFolder)
{
    return hostReadProfileInt(displaySettingsPath(dataFolder), L"Media", L"HintSeen", 0) == 0;
}

std::function<bool()> conflictQuestionNotifier(HWND window)
{
    // Captures only the window handle, so the machine thread can call it without touching the view
    // or the manager. PostMessageW queues the message and returns at once; its failure is passed
    // back as false.
    return [window] { return PostMessageW(window, static_cast<UINT>(AppMessage::ResolveConflict), 0, 0) != 0; };
}
