/*
 * Runs the window's media requests one at a time and applies their results to the folder, entries
 * and recent list it keeps. startOperation submits a request and stores its future; onTick polls
 * that future and hands the result to finish, which either ends a close or lets actOnResult update
 * the view. What to do with a result depends on the stored request, so that must stay in place
 * until the result is handled. Import name conflicts take a separate path, through a question
 * shared with the machine thread.
 */
#include "ui/media/media_manager.h"

#include <chrono>
#include <exception>
#include <utility>

MediaManager::MediaManager(MediaManagerView& view, MediaSubmit submit, std::function<bool()> notifyConflict,
                           bool hintPending)
    : view_(view),
      submit_(std::move(submit)),
      conflicts_(std::make_shared<ConflictQuestion>(std::move(notifyConflict))),
      hintPending_(hintPending)
{
}

MediaManager::~MediaManager()
{
    // Callbacks handed to imports share the question and can outlive the manager, so it is closed
    // explicitly.
    conflicts_->close();
}

bool MediaManager::refuseWhileBusy()
{
    if (!busy())
        return false;
    view_.showMessage(mediamanagertext::kBusy);
    return true;
}

bool MediaManager::startOperation(MediaRequest request)
{
    if (refuseWhileBusy())
        return false;
    view_.releaseInput();
    // Kept because actOnResult needs the request's kind and paths after the original has been
    // moved away.
    pendingRequest_ = request;
    pending_ = submit_(std::move(request));
    view_.setHint(mediamanagertext::kWorking);
    view_.refresh();
    return true;
}

void MediaManager::onTick(const MachineStatus& snapshot)
{
    // Every showing call below may run a modal loop with nested ticks: the state that
    // decides a step changes before the step shows anything.
    status_ = snapshot;
    view_.refresh();
    // The sequence number, not the text, marks a notice as new: the same words under a new number
    // show again, while repeated snapshots of one notice do not.
    if (!status_.notice.empty() && status_.noticeSequence != shownNoticeSequence_) {
        shownNoticeSequence_ = status_.noticeSequence;
        view_.showMessage(status_.notice);
    }
    if (hintPending_ && status_.running) {
        hintPending_ = false;
        view_.showFirstRunHint();
    }
    // Clearing the waiting request makes the error show once; later ticks with the same error just
    // stop here.
    if (!status_.fatalError.empty()) {
        if (busy()) {
            pending_.reset();
            brokenResult_.reset();
            // The machine is gone: a close waits for no flush, but the error shows first.
            const bool wasClosing = std::exchange(closing_, false);
            view_.showMessage(status_.fatalError);
            if (wasClosing)
                view_.finishClose();
        }
        return;
    }
    if (brokenResult_) {
        // With a count of 3, two ticks return here and the third reports the failure. A fatal
        // error arriving in between is handled above and replaces this result.
        if (--brokenTicksLeft_ > 0)
            return;
        MediaResult result = std::move(*brokenResult_);
        brokenResult_.reset();
        finish(std::move(result));
        return;
    }
    // A zero wait only polls, so the tick does not block on a running request.
    if (!pending_ || pending_->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    MediaResult result;
    try {
        result = pending_->get();
    } catch (const std::exception& error) {
        pending_.reset();
        brokenResult_ = MediaResult{false, errorText(error), {}, {}, 0};
        brokenTicksLeft_ = kBrokenPromiseGraceTicks;
        return;
    }
    // Cleared before finish, which may itself start the next request, as a changed folder does
    // with its new listing.
    pending_.reset();
    finish(std::move(result));
}

void MediaManager::finish(MediaResult result)
{
    try {
        // While closing, the result is that of the flush. If it failed and the user declines to
        // close without saving, the program stays open and works as before.
        if (closing_) {
            closing_ = false;
            if (result.ok)
                view_.finishClose();
            else if (view_.askCloseWithoutSaving(result.message))
                view_.closeWithoutSaving();
            return;
        }
        if (!result.ok) {
            view_.setHint(mediamanagertext::kNotFinished);
            view_.showMessage(result.message);
            return;
        }
        if (result.restarted == 1)
            view_.afterRestart();
        actOnResult(result);
    } catch (const std::exception& error) {
        view_.showMessage(errorText(error));
    }
}

void MediaManager::actOnResult(const MediaResult& result)
{
    std::optional<std::wstring> message;
    switch (pendingRequest_.kind) {
    case MediaRequestKind::ImportFiles:
    case MediaRequestKind::ImportZip:
        // An import's result already carries the destination's listing, so no further request is
        // needed.
        currentDosFolder_ = result.dosFolder;
        entries_ = result.entries;
        currentDrive_ = 2;
        recentMode_ = false;
        view_.fillList();
        message = importCompletionMessage(result, currentDosFolder_);
        break;
    case MediaRequestKind::ListFolder:
        entries_ = result.entries;
        currentDosFolder_ = result.dosFolder;
        recentMode_ = false;
        view_.fillList();
        break;
    case MediaRequestKind::ModifyEntry:
        // The change's result is not used as a listing; the folder is read again with a second
        // request.
        refreshFolder();
        break;
    case MediaRequestKind::ExportFiles:
    case MediaRequestKind::SaveDiskImage:
        message = result.message;
        break;
    case MediaRequestKind::ChangeHardDisk:
    case MediaRequestKind::NewHardDisk:
        currentDosFolder_ = "C:\\";
        currentDrive_ = 2;
        // With the window closed only the folder and drive are reset, and no listing is requested.
        if (view_.windowOpen())
            refreshFolder();
        break;
    case MediaRequestKind::ClearRecent:
        // The local snapshot is emptied too, so the list clears now and not at the next tick.
        for (std::vector<std::wstring>& list : status_.recentMedia)
            list.clear();
        showRecent();
        break;
    case MediaRequestKind::PreviewZip:
        // The listing is cut to kZipPreviewChars characters. An import started from the preview
        // replaces pendingRequest_, which owns these paths.
        view_.previewZip(result.message.substr(0, kZipPreviewChars), pendingRequest_.paths);
        return;
    case MediaRequestKind::MountFloppy:
    case MediaRequestKind::EjectFloppy:
    case MediaRequestKind::SetWriteProtection:
    case MediaRequestKind::NewBlankFloppy:
    case MediaRequestKind::SetRestoreRemovable:
    case MediaRequestKind::FlushDrives:
        break;
    }
    view_.setHint(result.message.empty() ? std::wstring(mediamanagertext::kReady) : result.message);
    view_.refresh();
    // Shown last, because a message may run nested ticks and the state and list are up to date by
    // now.
    if (message)
        view_.showMessage(*message);
}

// True means only that the flush has started; the close itself ends in finish, or in onTick after
// a fatal error.
bool MediaManager::requestClose()
{
    if (busy()) {
        view_.showMessage(mediamanagertext::kBusyClosing);
        return false;
    }
    MediaRequest flush;
    flush.kind = MediaRequestKind::FlushDrives;
    closing_ = true;
    startOperation(std::move(flush));
    return true;
}

void MediaManager::refreshFolder()
{
    MediaRequest request;
    request.kind = MediaRequestKind::ListFolder;
    request.dosPath = currentDosFolder_;
    startOperation(std::move(request));
}

void MediaManager::openFolder(const std::string& name)
{
    // Refused before the path changes; otherwise the current folder would move while the list
    // still showed the old one.
    if (refuseWhileBusy())
        return;
    currentDosFolder_ = dosChildFolder(currentDosFolder_, name);
    refreshFolder();
}

void MediaManager::openParentFolder()
{
    if (refuseWhileBusy())
        return;
    recentMode_ = false;
    currentDosFolder_ = dosParentFolder(currentDosFolder_);
    refreshFolder();
}

void MediaManager::showRecent()
{
    recentMode_ = true;
    // A copy of the lists as they are now; onTick replaces status_ but leaves these items alone.
    recentItems_ = recentItemsOf(status_);
    view_.fillList();
    view_.refresh();
}

std::function<ConflictPolicy(const std::string&)> MediaManager::conflictCallback()
{
    // The machine thread holds the question, never the manager.
    std::shared_ptr<ConflictQuestion> question = conflicts_;
    return [question](const std::string& name) { return question->ask(name); };
}

// Shows the open conflict question, if there is one, and sends the answer back under the
// question's id.
void MediaManager::answerConflict()
{
    const std::optional<OpenConflictQuestion> question = conflicts_->take();
    if (!question)
        return;
    ConflictPolicy policy = ConflictPolicy::Cancel;
    try {
        policy = askConflict(question->name);
    } catch (...) {
        // Cancel is sent even when the panel throws, so the asking thread still gets an answer;
        // the error then goes on to the caller.
        conflicts_->answer(question->id, ConflictPolicy::Cancel);
        throw;
    }
    conflicts_->answer(question->id, policy);
}

ConflictPolicy MediaManager::askConflict(const std::string& name)
{
    // Once an answer was given for all remaining conflicts, later ones in that import return it
    // without a panel.
    if (rememberedConflictPolicy_)
        return *rememberedConflictPolicy_;
    const ConflictAnswer answer = view_.askConflict(widenDosText(name));
    const ConflictPolicy policy = conflictPolicyForChoice(answer.choice);
    if (answer.applyToRemaining)
        rememberedConflictPolicy_ = policy;
    return policy;
}
