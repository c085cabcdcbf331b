/*
 * Passes commands from calling threads to one worker and status back. Callers append to commands_
 * under commandMutex_ and signal wake_; the worker swaps the queue out, runs it on a FrameLoop
 * that lives on its own stack, and publishes a status copy under statusMutex_. Stopping sets a
 * flag, wakes the worker and joins it. The queue is closed last, whether the loop ended normally
 * or threw.
 */
#include "session/machine_session.h"

#include "host/utf8.h"

#include <exception>
#include <system_error>
#include <utility>

MachineSession::MachineSession(std::wstring assetsDir, std::wstring dataDir, bool selfTest)
    : MachineSession(std::move(assetsDir), std::move(dataDir), selfTest, SessionServices{})
{
}

// The thread starts inside the initializer list and uses the other members at once. That works
// because worker_ is declared last in the class; a member declared after it would not yet be
// constructed when run() starts.
MachineSession::MachineSession(std::wstring assetsDir, std::wstring dataDir, bool selfTest, SessionServices services)
    : assetsDir_(std::move(assetsDir)),
      dataDir_(std::move(dataDir)),
      selfTest_(selfTest),
      services_(std::move(services)),
      worker_([this] { run(); })
{
}

MachineSession::~MachineSession()
{
    stop();
}

void MachineSession::post(SessionCommand command)
{
    std::unique_lock lock(commandMutex_);
    if (!acceptingCommands_) {
        // The machine thread has ended: the command is dropped (a media future breaks).
        lock.unlock();
        return;
    }
    commands_.push_back(std::move(command));
    // Unlocking first keeps the woken worker from blocking at once on commandMutex_.
    lock.unlock();
    wake_.notify();
}

void MachineSession::post(SessionCommandType type, int32_t value)
{
    SessionCommand command;
    command.type = type;
    command.value = value;
    post(std::move(command));
}

void MachineSession::postKey(uint8_t scanCode)
{
    post(SessionCommandType::Key, scanCode & 0xFF);
}

void MachineSession::postMouse(int32_t dx, int32_t dy, uint32_t buttons)
{
    SessionCommand command;
    command.type = SessionCommandType::Mouse;
    // Only the two low button bits pass: 7 becomes 3.
    command.value = static_cast<int32_t>(buttons & 3);
    command.mouseDx = dx;
    command.mouseDy = dy;
    post(std::move(command));
}

void MachineSession::releaseMouseButtons()
{
    post(SessionCommandType::ReleaseMouseButtons, 0);
}
void MachineSession::setPaused(bool paused)
{
    post(SessionCommandType::Pause, paused ? 1 : 0);
}
void MachineSession::reset()
{
    post(SessionCommandType::Reset, 0);
}
void MachineSession::setProcessor(ProcessorModel model)
{
    post(SessionCommandType::SetProcessor, processorModelNumber(model));
}
void MachineSession::setMuted(bool muted)
{
    post(SessionCommandType::Mute, muted ? 1 : 0);
}

void MachineSession::setVolume(uint32_t percent)
{
    // Clamping before the cast keeps a huge unsigned value from turning negative; 250 becomes 100.
    post(SessionCommandType::SetVolume, static_cast<int32_t>(percent > 100 ? 100 : percent));
}

void MachineSession::reopenAudio()
{
    post(SessionCommandType::ReopenAudio, 0);
}

std::future<MediaResult> MachineSession::submitMediaRequest(MediaRequest request)
{
    SessionCommand command;
    command.type = SessionCommandType::Media;
    command.media = std::move(request);
    command.result = std::make_shared<std::promise<MediaResult>>();
    // The future must be taken before the command is moved away, since the promise goes with it.
    std::future<MediaResult> future = command.result->get_future();
    post(std::move(command));
    return future;
}

MachineStatus MachineSession::status() const
{
    std::lock_guard lock(statusMutex_);
    return MachineStatus(publishedStatus_);
}

void MachineSession::copyStatus(MachineStatus& into) const
{
    std::lock_guard lock(statusMutex_);
    into = publishedStatus_;
}

void MachineSession::stop()
{
    stopRequested_.store(true);
    wake_.notify();
    // A thread cannot join itself. The stop flag is already set by now, so the loop still ends
    // after this throws.
    if (std::this_thread::get_id() == worker_.get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    // After an earlier stop() the thread is no longer joinable, so the destructor can call stop()
    // again.
    if (worker_.joinable())
        worker_.join();
}

void MachineSession::stopWithoutSaving()
{
    // The worker reads this flag once it has left its loop, so setting it after the stop request
    // could come too late.
    withoutSaving_.store(true);
    stop();
}

void MachineSession::waitForWork(FrameLoop& loop)
{
    const int64_t remainingNs = loop.waitDeadlineNs() - loop.clock().nowNs();
    {
        std::lock_guard lock(commandMutex_);
        // A command or stop that arrives after this check is not missed: its notify() is
        // remembered and ends the wait below at once. A deadline already past skips the wait.
        if (stopRequested_.load() || !commands_.empty())
            return;
    }
    if (remainingNs > 0)
        wake_.wait(remainingNs);
}

void MachineSession::run()
{
    try {
        std::deque<SessionCommand> batch;
        FrameLoop loop(assetsDir_, dataDir_, selfTest_, services_);
        loop.startUp();
        while (!stopRequested_.load()) {
            {
                std::lock_guard lock(commandMutex_);
                // Swapping keeps the lock short, and commands then run without it, so callers can
                // post meanwhile.
                batch.swap(commands_);
            }
            for (SessionCommand& command : batch)
                loop.runCommand(command);
            loop.pass();
            {
                std::lock_guard lock(statusMutex_);
                publishedStatus_ = loop.status();
            }
            waitForWork(loop);
            // The batch must be empty before the next swap, or finished commands would return to
            // the queue and run again.
            batch.clear();
        }
        if (withoutSaving_.load())
            loop.noteCloseWithoutSaving();
        // The last status is published after finish(), so callers also see what finishing changed
        // in it.
        loop.finish();
        std::lock_guard lock(statusMutex_);
        publishedStatus_ = loop.status();
    } catch (const std::exception& error) {
        fail(error.what());
    } catch (...) {
        fail(kUnexpectedInternalError);
    }
    closeQueue();
}

void MachineSession::fail(const std::string& message)
{
    // Error texts carry paths in UTF-8.
    std::wstring text = util_wide_from_utf8(message);
    // Keeps fatalError from being empty when the message has no text or converts to none.
    if (text.empty())
        text = L"Unexpected internal error.";
    std::lock_guard lock(statusMutex_);
    publishedStatus_.fatalError = std::move(text);
    publishedStatus_.running = false;
}

void MachineSession::closeQueue()
{
    // Declared outside the lock's scope, so leftover commands are destroyed, and their futures
    // broken, after the mutex is released. Refusing new commands and taking the old ones under one
    // lock leaves no gap for a command to be stranded.
    std::deque<SessionCommand> left;
    {
        std::lock_guard lock(commandMutex_);
        acceptingCommands_ = false;
        left.swap(commands_);
    }
}
