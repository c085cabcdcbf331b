// The media manager's windows: its messages and questions as themed panels owned by the
// Drives and Media window when it shows, else by the main window; the first-run hint.
#pragma once

#include "host/host_fs.h"
#include "ui/media/classification_cache.h"
#include "ui/media/import_names.h"
#include "ui/media/media_manager.h"
#include "ui/media/media_pickers_win32.h"
#include "ui/media/media_window_win32.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr wchar_t kMediaMessageTitle[] = L"Oxbrin Media";
inline constexpr wchar_t kFirstRunHintTitle[] = L"Put software into Oxbrin";
inline constexpr wchar_t kConflictTitle[] = L"An item already exists on C:";
inline constexpr wchar_t kZipPreviewTitle[] = L"ZIP contents preview";
inline constexpr wchar_t kCloseFailedTitle[] = L"Changes not saved";
// The answers after a failed close-time flush.
enum class CloseFailedAnswer : int32_t { CloseWithoutSaving = 101, KeepOpen = 102 };

inline constexpr wchar_t kRestartText[] =
    L"Save your work inside DOS first. This operation restarts DOS so it reads the updated drive.\n\n"
    L"Oxbrin will keep a backup of C: before changing it. Continue?";

struct MediaViewHooks {
    std::function<void()> releaseInput;
    std::function<void()> afterRestart;
    MediaPickers pickers;
    // How an offered file is classified; a hard-disk candidate's runs on a worker thread.
    MediaClassifier classify = [](const std::filesystem::path& path) { return classifyMediaFile(path); };
    // The type of a remembered path (a recent item, an import's source), on a worker thread.
    PathTypeCheck pathType = [](const std::filesystem::path& path) { return hostStatus(path).type(); };
};

class MediaManagerWindowsView : public MediaManagerView {
public:
    MediaManagerWindowsView(HWND ownerWindow, std::wstring dataFolder, MediaViewHooks hooks);

    void showMessage(const std::wstring& text) override;
    void showFirstRunHint() override;
    void setHint(const std::wstring& text) override;
    void refresh() override;
    void fillList() override;
    bool windowOpen() const override { return window_ != nullptr; }
    void finishClose() override;
    bool askCloseWithoutSaving(const std::wstring& reason) override;
    void closeWithoutSaving() override;
    void releaseInput() override;
    void afterRestart() override;
    ConflictAnswer askConflict(const std::wstring& name) override;
    void previewZip(const std::wstring& listing, const std::vector<std::wstring>& archive) override;

    // The manager this view shows; set once, right after the manager is made.
    void attach(MediaManager* manager) { manager_ = manager; }
    // Shows the Drives and Media window on a drive (0 A: to 3 D:), made on first use.
    void open(int32_t drive);
    // One media command (a MediaCommand id): refused while busy; an error it raises is shown.
    void onCommand(int32_t id);
    // The Drives and Media window when it shows, else the main window.
    HWND dialogOwner() const;
    // "Continue" on the restart question titled `title`.
    bool confirmRestart(const std::wstring& title);

    // Windows paths dropped, picked or chosen from the recent list, for a target (the
    // kTarget* values of media_path_route.h); refused with the busy message while a
    // request runs.
    void acceptPaths(std::vector<std::wstring> paths, int32_t target);
    // Paths dropped on the workstation, as acceptPaths.
    void acceptDrop(std::vector<std::wstring> paths, int32_t target);
    // The Mount Drive dialog for drive 0 to 2, with an image already chosen or not.
    void showMountDialog(int32_t drive, std::optional<std::wstring> path);
    // Copies Windows files, folders or a ZIP archive into C: after asking where.
    void runImportFlow(std::vector<std::wstring> paths, bool zip);
    // New folder, rename and delete of the selected item in the C: folder on show.
    void editDosEntry(DosItemOperation operation);
    // Export of the whole of C: (ExportAllOfC) or of the selection (ExportSelection) into a new Windows folder.
    void exportToWindows(int32_t id);
    // A copy of a drive's image in a Windows file.
    void saveDiskImage(int32_t drive);
    void showDriveInformation();
    void showLaunchCommand();
    // The list in recent mode; OpenFolder in recent mode opens the selected item.
    void showRecent();
    void openRecentItem();
    // "A: GAMES - writable - click to manage media" (also the bays' tooltips).
    std::wstring driveSummary(int32_t drive) const;
    MediaWindow* window() const { return window_.get(); }
    const std::wstring& hint() const { return hint_; }

private:
    void runCommand(int32_t id);
    void addOrMount();
    void newHardDisk();
    // The classification of an offered path, kept until the file changes. A hard-disk
    // candidate is read on a worker thread while `waitOwner` is disabled and messages
    // keep being dispatched; nothing when the wait was given up or the windows went.
    std::optional<MediaClassification> classifyOffered(const std::wstring& path, HWND waitOwner);
    // Why a typed import destination cannot be used (it does not resolve to a folder of C:),
    // asked of the machine thread while the windows keep dispatching; nothing when it can,
    // or when no answer came.
    std::optional<std::wstring> dosFolderRefusal(const std::string& folder);
    // Runs a file check of a remembered path on the classification's worker, with the same
    // wait; what the check throws is thrown here. False when the wait was given up or the
    // windows went. The check must own what it touches.
    bool checkOffThread(HWND waitOwner, std::function<void()> check);

    HWND ownerWindow_;
    std::wstring dataFolder_;
    MediaViewHooks hooks_;
    std::wstring hint_;
    MediaManager* manager_ = nullptr;
    std::unique_ptr<MediaWindow> window_;
    ClassificationCache classifications_;
};

// [Media] HintSeen of "display.ini" in the data folder is 0 or missing.
bool mediaHintPending(const std::wstring& dataFolder);
// Tells the window that a conflict question waits; false when it is gone. Safe on any thread.
std::function<bool()> conflictQuestionNotifier(HWND window);
