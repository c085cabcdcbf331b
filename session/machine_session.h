// One running machine for one data folder. The constructor starts the machine thread,
// which does everything the machine does; other threads only post commands and copy
// the published status.
#pragma once

#include "session/backend/machine_status.h"
#include "session/frame_loop.h"
#include "session/machine_session_wake.h"
#include "session/session_command.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

inline constexpr char kUnexpectedInternalError[] = "Unexpected internal error.";

class MachineSession {
public:
    MachineSession(std::wstring assetsDir, std::wstring dataDir, bool selfTest);
    MachineSession(std::wstring assetsDir, std::wstring dataDir, bool selfTest, SessionServices services);
    ~MachineSession();
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    void postKey(uint8_t scanCode);
    void postMouse(int32_t dx, int32_t dy, uint32_t buttons);
    void releaseMouseButtons();
    void setPaused(bool paused);
    void reset();
    void setProcessor(ProcessorModel model);
    void setMuted(bool muted);
    void setVolume(uint32_t percent);
    void reopenAudio();
    std::future<MediaResult> submitMediaRequest(MediaRequest request);

    MachineStatus status() const;
    // The same copy into an existing value, reusing its storage (a fresh frame buffer on
    // every timer tick costs more than the copy itself).
    void copyStatus(MachineStatus& into) const;
    // Stops the machine thread and waits for it; on the machine thread itself it throws
    // the deadlock error.
    void stop();
    // The same after a close-time flush failed and the user chose to close anyway:
    // session.log records that the writes that could not be saved were dropped.
    void stopWithoutSaving();

private:
    void post(SessionCommand command);
    void post(SessionCommandType type, int32_t value);
    void run();
    void waitForWork(FrameLoop& loop);
    void fail(const std::string& message);
    void closeQueue();

    std::wstring assetsDir_;
    std::wstring dataDir_;
    bool selfTest_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> withoutSaving_{false};  // set before stopRequested_
    mutable std::mutex commandMutex_;
    mutable std::mutex statusMutex_;
    MachineSessionWake wake_;
    std::deque<SessionCommand> commands_;
    bool acceptingCommands_ = true;  // under commandMutex_: false once the machine thread has ended
    MachineStatus publishedStatus_;
    SessionServices services_;
    std::thread worker_;
};
