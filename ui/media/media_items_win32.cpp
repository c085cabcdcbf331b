// DOS item dialogs, export, disk image copies, drive information and recent media.
#include "ui/media/media_manager_view_win32.h"

#include "diskfs/dos_items.h"
#include "host/host_fs.h"
#include "ui/media/dos_text_prompt_win32.h"
#include "ui/media/media_command.h"
#include "ui/media/media_export_target.h"
#include "ui/media/media_item_texts.h"
#include "ui/media/media_path_route.h"
#include "ui/panels/choice_panel_win32.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kDeleteTitle[] = L"Delete from C:";
constexpr wchar_t kDeleteText[] = L"Delete the selected item and everything inside it? A backup of C: is retained.";
constexpr wchar_t kDosNameExplanation[] = L"Use a DOS 8.3 name. Existing names will not be overwritten.";
constexpr wchar_t kNewFolderName[] = L"NEWFOLD";
constexpr wchar_t kChangeTitle[] = L"Change C: contents";
constexpr wchar_t kExportFolderTitle[] = L"Choose a Windows folder for the export";
constexpr wchar_t kSaveImageTitle[] = L"Export / back up disk image";

}  // namespace

// Creates, renames or deletes an item in the current DOS folder. The questions come first, then
// the restart confirmation, and the request starts last, so backing out at any step leaves C:
// unchanged.
void MediaManagerWindowsView::editDosEntry(DosItemOperation operation)
{
    // The item and folder are taken now: the request acts on what the user chose, whatever
    // the list shows when the answers come back.
    const std::string folder = manager_->currentDosFolder();
    const DosDirEntry* selected = window_ ? window_->selectedEntry() : nullptr;
    // The name is copied, so nothing after the panels depends on the entry pointer. A new folder
    // needs no selection; the other operations stop without one.
    const std::optional<std::string> name = selected ? std::optional<std::string>(selected->name) : std::nullopt;
    if (operation != DosItemOperation::NewFolder && !name) {
        showMessage(mediaitemtext::kSelectItemFirst);
        return;
    }
    std::string typed;
    if (operation == DosItemOperation::Delete) {
        if (!showConfirmPanel(dialogOwner(), kDeleteTitle, kDeleteText, L"Delete selected item"))
            return;
    } else {
        // Checked on the folder as listed, by the rules of the change itself, before the
        // restart is asked: a refused name comes back with its reason.
        const bool rename = operation == DosItemOperation::Rename;
        const std::vector<DosDirEntry>& listed = manager_->entries();
        std::optional<std::string> answer =
            promptDosText(dialogOwner(),
                          {rename ? L"Rename DOS item" : L"New DOS folder", kDosNameExplanation, L"",
                           rename ? widenDosText(*name) : std::wstring(kNewFolderName)},
                          [&listed](const std::string& typed) -> std::optional<std::wstring> {
                              // A returned text refuses the typed name and is the reason shown; an
                              // empty result accepts it.
                              if (std::optional<std::string> refusal = newItemNameRefusal(typed, listed))
                                  return widenDosText(*refusal);
                              return std::nullopt;
                          });
        if (!answer)
            return;
        typed = std::move(*answer);
    }
    if (!confirmRestart(kChangeTitle))
        return;
    MediaRequest request;
    request.kind = MediaRequestKind::ModifyEntry;
    request.dosOperation = operation;
    // A new folder is addressed by its parent, with the new name in dosName. Rename and delete are
    // addressed by the item itself: GAMES in "C:\" gives "C:\GAMES". For a delete, dosName stays
    // empty.
    request.dosPath = operation == DosItemOperation::NewFolder ? folder : dosChildFolder(folder, *name);
    request.dosName = std::move(typed);
    manager_->startOperation(std::move(request));
}

// Exports all of C:, the selected item or, with nothing selected, the current folder. The id only
// decides whether it is the whole disk.
void MediaManagerWindowsView::exportToWindows(int32_t id)
{
    const bool wholeDisk = id == mediaCommandId(MediaCommand::ExportAllOfC);
    const DosDirEntry* selected = !wholeDisk && window_ ? window_->selectedEntry() : nullptr;
    // The DOS path is fixed before the folder picker opens, so a selection that changes meanwhile
    // does not alter what is exported.
    const std::string dosPath = exportDosPath(wholeDisk, manager_->currentDosFolder(),
                                              selected ? std::optional<std::string>(selected->name) : std::nullopt);
    const std::optional<std::wstring> chosen = hooks_.pickers.folder(dialogOwner(), kExportFolderTitle);
    if (!chosen)
        return;
    MediaRequest request;
    request.kind = MediaRequestKind::ExportFiles;
    request.drive = kDriveC;
    // The export goes to a new name inside the chosen folder: if GAMES exists there, GAMES-1 is
    // tried next. A file-system error during that search throws before any request starts.
    request.paths = {hostWideText(freeExportFolder(hostPathFromWide(*chosen), exportBaseName(wholeDisk, dosPath)))};
    request.dosPath = dosPath;
    manager_->startOperation(std::move(request));
}

// Copies a drive's disk into an image file the user names. Index 2 is C: and gets a backup name as
// its suggestion; the others get a floppy name.
void MediaManagerWindowsView::saveDiskImage(int32_t drive)
{
    const std::optional<std::wstring> path = hooks_.pickers.saveImage(
        dialogOwner(), kSaveImageTitle, drive == 2 ? L"Oxbrin-C-backup.img" : L"Floppy-copy.img");
    if (!path)
        return;
    // The row index must become a drive number before it can go into the request.
    const std::optional<DriveNumber> number = DriveNumber::fromIndex(drive);
    if (!number) {
        // The D: row holds no disk.
        setHint(mediamanagertext::kNotFinished);
        showMessage(L"This drive is empty.");
        return;
    }
    MediaRequest request;
    request.kind = MediaRequestKind::SaveDiskImage;
    request.drive = *number;
    request.paths = {*path};
    manager_->startOperation(std::move(request));
}

void MediaManagerWindowsView::showDriveInformation()
{
    showMessage(driveInformationText(manager_->currentDrive(), manager_->status()));
}

void MediaManagerWindowsView::showLaunchCommand()
{
    showMessage(launchCommandText(manager_->currentDosFolder(), window_ ? window_->selectedEntry() : nullptr));
}

void MediaManagerWindowsView::showRecent()
{
    manager_->showRecent();
}

// Opens the selected recent path as if it had just been chosen. The path's type is looked up
// first, so a missing item gets its own message instead of going on to acceptPaths.
void MediaManagerWindowsView::openRecentItem()
{
    const RecentItem* item = window_ ? window_->selectedRecentItem() : nullptr;
    if (item == nullptr)
        return;
    // Copied before the wait below, so nothing after it relies on the pointer into the list.
    std::wstring path = item->path;
    // A remembered path may be on a share that no longer answers: checked off this thread.
    auto type = std::make_shared<std::filesystem::file_type>(std::filesystem::file_type::none);
    // The worker's lambda holds its own copies of the path and the check, and shares the result
    // slot, so it uses nothing of this view. A false return ends the action without opening
    // anything.
    if (!checkOffThread(dialogOwner(),
                        [type, file = hostPathFromWide(path), check = hooks_.pathType] { *type = check(file); }))
        return;
    // Only a path reported as not found stops here; other results, errors included, go on to
    // acceptPaths.
    if (*type == std::filesystem::file_type::not_found) {
        showMessage(mediaitemtext::kRecentItemMoved);
        return;
    }
    acceptPaths({std::move(path)}, kTargetNone);
}

std::wstring MediaManagerWindowsView::driveSummary(int32_t drive) const
{
    return driveSummaryText(drive, manager_->status());
}
