// The front end's controller of media work, without the windows: one request at a time
// through the session, polled on every tick without waiting, each result acted on by its
// kind, the failure roads (a broken promise, a fatal error), the notices, the first-run
// hint, the close-time flush and the import's conflict question.
#pragma once

#include "diskfs/dos_import.h"
#include "media/media_request.h"
#include "session/backend/machine_status.h"
#include "ui/media/conflict_question.h"
#include "ui/media/import_choices.h"
#include "ui/media/media_item_texts.h"
#include "ui/media/media_texts.h"
#include "ui/panels/panel_keys.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The user's answer to one conflict question: the id of one of conflictChoices() (anything
// else cancels) and the "Apply to remaining conflicts" box.
struct ConflictAnswer {
    int32_t choice = kPanelCancel;
    bool applyToRemaining = false;
};

// What the manager needs from the windows around it. Every call is on the
// user-interface thread; showing calls may run a modal loop (and so nested ticks).
class MediaManagerView {
public:
    virtual ~MediaManagerView() = default;
    virtual void showMessage(const std::wstring& text) = 0;
    // Marks the hint seen for the data folder, then shows it.
    virtual void showFirstRunHint() = 0;
    virtual void setHint(const std::wstring& text) = 0;
    // Status, location and buttons from the manager's state (every tick).
    virtual void refresh() = 0;
    // The list from the manager's entries or recent mode (only when they changed).
    virtual void fillList() = 0;
    virtual bool windowOpen() const = 0;
    // Asks the main window to close now (the flush succeeded).
    virtual void finishClose() = 0;
    // After a failed close-time flush: true when the user chose to close without saving.
    virtual bool askCloseWithoutSaving(const std::wstring& reason) = 0;
    // Asks the main window to close now, dropping the writes that could not be saved.
    virtual void closeWithoutSaving() = 0;
    virtual void releaseInput() = 0;
    virtual void afterRestart() = 0;
    virtual ConflictAnswer askConflict(const std::wstring& name) = 0;
    // The listing of a ZIP archive (already cut) and the archive's paths.
    virtual void previewZip(const std::wstring& listing, const std::vector<std::wstring>& archive) = 0;
};

using MediaSubmit = std::function<std::future<MediaResult>(MediaRequest)>;

namespace mediamanagertext {
inline constexpr wchar_t kBusy[] = L"Please wait for the current media operation to finish.";
inline constexpr wchar_t kBusyClosing[] = L"Please wait for the media operation to finish before closing.";
inline constexpr wchar_t kWorking[] = L"Working on media... The original Windows files stay unchanged.";
inline constexpr wchar_t kNotFinished[] = L"The operation did not finish. See the message for details.";
inline constexpr wchar_t kReady[] = L"Ready. Double-click a folder to open it.";
}  // namespace mediamanagertext

// Ticks a broken promise waits for the session's fatal error before its own text is shown
// (the machine thread breaks the promise just before it publishes the error).
inline constexpr int32_t kBrokenPromiseGraceTicks = 30;
inline constexpr size_t kZipPreviewChars = 3500;

class MediaManager {
public:
    // notifyConflict tells the user-interface thread that a conflict question waits (it
    // runs on the machine thread and must not reach the manager itself).
    MediaManager(MediaManagerView& view, MediaSubmit submit, std::function<bool()> notifyConflict, bool hintPending);
    ~MediaManager();
    MediaManager(const MediaManager&) = delete;
    MediaManager& operator=(const MediaManager&) = delete;

    bool busy() const { return pending_.has_value() || brokenResult_.has_value(); }
    // Shows the busy message and returns true while a request is outstanding.
    bool refuseWhileBusy();
    // Submits the request; refused (false) with the busy message while busy.
    bool startOperation(MediaRequest request);
    void onTick(const MachineStatus& snapshot);
    // False when refused; true when the close-time flush was started.
    bool requestClose();
    void refreshFolder();
    // A read-only request (a listing) that checks what the user typed: it goes to the
    // session beside the one-at-a-time line, and its result is left to the caller.
    std::future<MediaResult> submitCheck(MediaRequest request) { return submit_(std::move(request)); }
    // Lists a folder of the current C: folder, or its parent (leaving recent mode).
    void openFolder(const std::string& name);
    void openParentFolder();
    // Switches the list to the recent media of the latest snapshot.
    void showRecent();

    // The callback an import request carries (machine thread); a fresh import forgets the
    // answer kept by "Apply to remaining conflicts".
    std::function<ConflictPolicy(const std::string&)> conflictCallback();
    void beginImport() { rememberedConflictPolicy_.reset(); }
    // User-interface thread, when told that a question waits: asks and answers it. An
    // exception while asking answers Cancel and is passed on.
    void answerConflict();
    ConflictPolicy askConflict(const std::string& name);
    // Answers an open question Cancel and every later one: before the session stops.
    void closeConflicts() { conflicts_->close(); }

    const MachineStatus& status() const { return status_; }
    int32_t currentDrive() const { return currentDrive_; }
    void setCurrentDrive(int32_t drive) { currentDrive_ = drive; }
    const std::string& currentDosFolder() const { return currentDosFolder_; }
    const std::vector<DosDirEntry>& entries() const { return entries_; }
    bool recentMode() const { return recentMode_; }
    const std::vector<RecentItem>& recentItems() const { return recentItems_; }
    void setRecentMode(bool on) { recentMode_ = on; }
    bool closing() const { return closing_; }
    const MediaRequest& pendingRequest() const { return pendingRequest_; }

private:
    void finish(MediaResult result);
    void actOnResult(const MediaResult& result);

    MediaManagerView& view_;
    MediaSubmit submit_;
    std::shared_ptr<ConflictQuestion> conflicts_;
    MachineStatus status_;
    int32_t currentDrive_ = 2;
    std::string currentDosFolder_ = "C:\\";
    std::vector<DosDirEntry> entries_;
    std::vector<RecentItem> recentItems_;
    std::optional<std::future<MediaResult>> pending_;
    // A request whose promise broke, held while the session's fatal error may follow.
    std::optional<MediaResult> brokenResult_;
    int32_t brokenTicksLeft_ = 0;
    MediaRequest pendingRequest_;
    bool closing_ = false;
    bool hintPending_ = false;
    bool recentMode_ = false;
    uint64_t shownNoticeSequence_ = 0;  // the status's notice sequence last shown
    std::optional<ConflictPolicy> rememberedConflictPolicy_;
};
