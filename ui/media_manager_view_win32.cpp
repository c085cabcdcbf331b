/*
 * Connects the Drives and Media window with the media manager: commands from the window become
 * manager operations, and the manager's messages and questions become panels. open() makes the
 * window when it is first needed, and later calls reuse it. Until then refresh() and fillList() do
 * nothing, while a hint is remembered. attach() must come before open() or onCommand(), as both
 * use manager_ directly.
 */
#include "ui/media_manager_view_win32.h"

#include "ui/choice_panel_win32.h"
#include "ui/display_settings_file_win32.h"
#include "ui/main_window_win32.h"
#include "ui/media_commands.h"

#include <optional>
#include <utility>

namespace {

constexpr wchar_t kFirstRunHint[] =
    L"A: and B: - click a floppy bay to insert or change a disk.\n"
    L"C: - click Manage to add DOS programs, browse files or make a backup.\n\n"
    L"You can drag files, folders, ZIP archives and raw disk images onto the computer.\n\n"
    L"CD/ISO and direct host-folder mounting are unavailable with this machine.";

}  // namespace

MediaManagerWindowsView::MediaManagerWindowsView(HWND ownerWindow, std::wstring dataFolder, MediaViewHooks hooks)
    : ownerWindow_(ownerWindow), dataFolder_(std::move(dataFolder)), hooks_(std::move(hooks))
{
}

HWND MediaManagerWindowsView::dialogOwner() const
{
    return window_ && window_->visible() ? window_->hwnd() : ownerWindow_;
}

void MediaManagerWindowsView::setHint(const std::wstring& text)
{
    // Kept even without a window, so that open() can give the latest hint to the one it makes.
    hint_ = text;
    if (window_)
        window_->setHint(text);
}

void MediaManagerWindowsView::refresh()
{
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
    // Drive and mode are set before the window is shown and refreshed, since it takes its state
    // from the manager.
    manager_->setCurrentDrive(drive);
    manager_->setRecentMode(false);
    if (!window_) {
        // The window keeps a reference to the manager, and its callback holds `this`, so both must
        // outlive it.
        window_ = std::make_unique<MediaWindow>(ownerWindow_, *manager_, [this](int32_t id) { onCommand(id); });
        window_->setHint(hint_);
    }
    window_->show();
    window_->refreshStatus();
    // C: asks the manager for its folder, unless an operation is running; then, as for the other
    // drives, only the window's list is filled.
    if (drive == 2 && !manager_->busy())
        manager_->refreshFolder();
    else
        window_->fillList();
}

void MediaManagerWindowsView::onCommand(int32_t id)
{
    // Drive buttons are handled before the busy test, so the user can still switch drives during
    // an operation.
    if (const std::optional<int32_t> drive = mediaCommandDrive(id)) {
        open(*drive);
        return;
    }
    if (manager_->busy()) {
        showMessage(mediacommandtext::kBusy);
        return;
    }
    releaseInput();
    // Commands that need no further question start here; the switch below sees only ids that gave
    // no direct request.
    if (std::optional<MediaRequest> request = directMediaRequest(id, manager_->currentDrive(), manager_->status())) {
        manager_->startOperation(std::move(*request));
        return;
    }
    switch (id) {
    case 2002:
        showMessage(mediacommandtext::kNoHostFolders);
        return;
    case 2021: {
        // These choice numbers must match those blankFloppyRequest() accepts; with any other
        // result nothing is started.
        const int32_t choice = showChoicePanel(
            dialogOwner(), L"Create a blank floppy", L"The disk is formatted as FAT12 and is not a boot disk.",
            {{101, L"360 KB"}, {102, L"720 KB"}, {103, L"1.2 MB"}, {104, L"1.44 MB"}});
        if (std::optional<MediaRequest> request = blankFloppyRequest(choice, manager_->currentDrive()))
            manager_->startOperation(std::move(*request));
        return;
    }
    case 2029: {
        // The entry is null without a selection or in recent mode; that case and a selected file
        // are ignored.
        const DosDirEntry* entry = window_ ? window_->selectedEntry() : nullptr;
        if (entry != nullptr && entry->isFolder)
            manager_->openFolder(entry->name);
        return;
    }
    case 2028:
        manager_->openParentFolder();
        return;
    default:
        if (hooks_.command)
            hooks_.command(id);
        return;
    }
}

void MediaManagerWindowsView::showMessage(const std::wstring& text)
{
    showMessagePanel(dialogOwner(), kMediaMessageTitle, text);
}

void MediaManagerWindowsView::showFirstRunHint()
{
    // Marked before the box opens, because MessageBoxW returns only when it is dismissed; a
    // program that ends meanwhile has still recorded the hint as seen.
    markMediaHintSeen(dataFolder_);
    MessageBoxW(ownerWindow_, kFirstRunHint, kFirstRunHintTitle, MB_ICONINFORMATION);
}

void MediaManagerWindowsView::finishClose()
{
    // Posted rather than sent, so the closing step runs from the main window's message queue and
    // not inside the caller.
    PostMessageW(ownerWindow_, static_cast<UINT>(AppMessage::FinishClose), 0, 0);
}

void MediaManagerWindowsView::releaseInput()
{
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
    // Stays false unless the panel sets it, so an answer covers one item by default. The choice
    // number is passed on unchanged: 103, for instance, means replace.
    bool applyToRemaining = false;
    const int32_t choice =
        showChoicePanel(dialogOwner(), kConflictTitle,
                        L"An item with this DOS name already exists: " + name + L"\nChoose what to do with this item.",
                        {{101, L"Keep both with a new DOS name"},
                         {102, L"Merge folder / skip existing file"},
                         {103, L"Replace this item"},
                         {104, L"Skip this item"}},
                        &applyToRemaining);
    return ConflictAnswer{choice, applyToRemaining};
}

void MediaManagerWindowsView::previewZip(const std::wstring& listing, const std::vector<std::wstring>&)
{
    // The import flow that 101 starts comes with the import dialog; until then the listing is shown.
    showChoicePanel(dialogOwner(), kZipPreviewTitle, listing, {});
}

bool mediaHintPending(const std::wstring& dataFolder)
{
    // The default of 0 makes a missing file or key count as a hint not yet seen.
    return GetPrivateProfileIntW(L"Media", L"HintSeen", 0, displaySettingsPath(dataFolder).c_str()) == 0;
}

std::function<bool()> conflictQuestionNotifier(HWND window)
{
    // Captures only the window handle, so the callable does not depend on the view's lifetime.
    // Posting does not wait for the answer, and a nonzero result means the message was queued.
    return [window] { return PostMessageW(window, static_cast<UINT>(AppMessage::ResolveConflict), 0, 0) != 0; };
}
