/*
 * Passes one question at a time from an asking thread to an answering one. ask publishes the
 * question and notifies, take hands it out once, and answer or close wakes the asker. One mutex
 * guards the shared state, and one condition variable serves both askers waiting their turn and
 * the asker waiting for its answer.
 */
#include "ui/media/conflict_question.h"

#include <utility>

ConflictQuestion::ConflictQuestion(std::function<bool()> notify) : notify_(std::move(notify))
{
}

ConflictPolicy ConflictQuestion::ask(const std::string& name)
{
    std::unique_lock lock(mutex_);
    // One question at a time: a second asker waits for the first to end.
    answered_.wait(lock, [this] { return closed_ || !open_; });
    if (closed_)
        return ConflictPolicy::Cancel;
    const uint64_t id = ++lastId_;
    open_ = OpenConflictQuestion{id, name};
    taken_ = false;
    answer_.reset();
    // notify_ runs unlocked, because take and answer need this same mutex.
    lock.unlock();
    const bool delivered = notify_ && notify_();
    lock.lock();
    if (delivered)
        answered_.wait(lock, [this] { return closed_ || answer_.has_value(); });
    // An answer stored before close still counts; with none, the result is Cancel.
    const ConflictPolicy result = answer_.value_or(ConflictPolicy::Cancel);
    open_.reset();
    answer_.reset();
    // Wakes any asker queued behind open_.
    answered_.notify_all();
    return result;
}

std::optional<OpenConflictQuestion> ConflictQuestion::take()
{
    std::lock_guard lock(mutex_);
    if (closed_ || !open_ || taken_)
        return std::nullopt;
    taken_ = true;
    return open_;
}

void ConflictQuestion::answer(uint64_t id, ConflictPolicy policy)
{
    std::lock_guard lock(mutex_);
    // With question 2 open, a late answer for 1 is dropped, as is a second answer for 2.
    if (closed_ || !open_ || open_->id != id || answer_)
        return;
    answer_ = policy;
    answered_.notify_all();
}

void ConflictQuestion::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    answered_.notify_all();
}

bool ConflictQuestion::closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}
