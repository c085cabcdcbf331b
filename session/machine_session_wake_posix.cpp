/*
 * Remembers a wake-up as a flag under the mutex, so a notify() before wait() still counts and
 * several merge into one.
 */
#include "session/machine_session_wake.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct MachineSessionWake::State {
    std::mutex mutex;
    std::condition_variable woken;
    bool notified = false;
};

MachineSessionWake::MachineSessionWake() : state_(std::make_unique<State>())
{
}

MachineSessionWake::~MachineSessionWake() = default;

void MachineSessionWake::notify()
{
    std::lock_guard lock(state_->mutex);
    state_->notified = true;
    state_->woken.notify_one();
}

void MachineSessionWake::wait(int64_t timeoutNs)
{
    std::unique_lock lock(state_->mutex);
    // The predicate is tested before sleeping and again after each spurious wake-up.
    state_->woken.wait_for(lock, std::chrono::nanoseconds(timeoutNs), [this] { return state_->notified; });
    state_->notified = false;
}
