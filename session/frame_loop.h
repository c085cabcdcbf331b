// The machine thread's own work, without the thread: start-up in the data folder,
// running one command, one pass of the frame loop (audio retry, one frame when due,
// counters), the wait deadline, and clean-up in shut-down order on every road out.
#pragma once

#include "session/audio_output.h"
#include "session/backend/machine_backend.h"
#include "session/backend/machine_status.h"
#include "session/session_clock.h"
#include "session/session_command.h"
#include "session/session_media_store.h"
#include "session/session_platform.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a session runs on; empty members take the process's own.
struct SessionServices {
    SessionClock* clock = nullptr;
    MachineBackend* backend = nullptr;
    std::function<std::unique_ptr<WaveOutDevice>()> waveOut;
    MediaStoreFactory mediaStore;
};

inline constexpr int64_t kFrameIntervalNs = 16'666'667;
inline constexpr int64_t kMaxLatenessNs = 250'000'000;
inline constexpr int64_t kPausedWaitNs = 250'000'000;
inline constexpr int64_t kAudioRetryNs = 2'000'000'000;
inline constexpr int32_t kFrameSamples = 800;
// Scan codes handed to the machine between two frames at most; more wait for the next
// frames, so that keys posted while the machine thread was held up do not overflow the
// keyboard's own small queue.
inline constexpr size_t kKeysPerFrame = 8;
inline constexpr char kResetFailed[] = "The machine could not reset.";
inline constexpr char kConfigureFailed[] = "Cannot configure the requested processor.";
inline constexpr wchar_t kPreferenceNotSaved[] = L"The processor changed, but its preference could not be saved.";

class FrameLoop {
public:
    FrameLoop(const std::wstring& assetsDir, const std::wstring& dataDir, bool selfTest,
              const SessionServices& services);
    // Clean-up in shut-down order: media store, audio, timer resolution, back end,
    // session log, firmware, lock.
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Start-up steps in order; throws the failing step's message.
    void startUp();
    void runCommand(SessionCommand& command);
    // Retries audio when due, runs one frame when due, fills the counters.
    void pass();
    // When the machine thread's wait ends at the latest (clock nanoseconds).
    int64_t waitDeadlineNs();
    // A normal close: stops the machine in shut-down order and writes the stop line (and
    // the line of a failed disk save the stop found).
    void finish();
    // Before finish: the user closed although writes could not be saved.
    void noteCloseWithoutSaving();

    const MachineStatus& status() const { return status_; }
    SessionClock& clock() { return clock_; }

private:
    void runFrame();
    void deliverKeys();
    void silenceAudio() { audio_.silence(); }
    [[noreturn]] void failWithBackendError(const char* fallback);
    // Stops the media store, audio, timer resolution and back end, each once.
    void shutDown();
    // Turns a failed disk save the back end reports into the notice and a log line.
    void noteDiskSaveFailure();

    std::wstring assetsDir_;
    std::wstring dataDir_;
    std::filesystem::path dataPath_;
    bool selfTest_;
    SessionClock& clock_;
    MachineBackend& backend_;
    MediaStoreFactory mediaStoreFactory_;

    ExclusiveFile lock_;
    std::vector<uint8_t> systemRom_;
    std::vector<uint8_t> diskServicesRom_;
    AppendTextFile log_;
    bool ownsBackend_ = false;
    bool timerGranted_ = false;
    AudioOutput audio_;
    MachineStatus status_;
    std::unique_ptr<SessionMediaStore> mediaStore_;
    int64_t nextFrame_ = 0;
    int64_t audioRetryAt_ = 0;
    std::vector<int16_t> samples_;
    std::deque<uint8_t> waitingKeys_;
    size_t keysSinceFrame_ = 0;
    std::vector<char> textBuffer_;
    int64_t engineLogSeen_ = 0;  // how much of the engine's log earlier failures searched
};
