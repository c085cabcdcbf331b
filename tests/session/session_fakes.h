// Fakes behind the session's seams: the back end over its fakes, a wave device whose
// buffers the test returns, a clock the test moves, a media store the test scripts,
// and a small assets folder with firmware-sized files.
#pragma once

#include "session/frame_loop.h"
#include "session/session_clock.h"
#include "session/session_media_store.h"
#include "session/wave_out_device.h"
#include "tests/session/backend/backend_fakes.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sessiontest {

// The state of the fake wave device, kept by the test after the device moved away.
struct WaveState {
    uint32_t openResult = kWaveNoError;
    int prepareFailsAt = -1;
    uint32_t prepareResult = 11;
    uint32_t writeResult = kWaveNoError;
    std::array<bool, 8> done{};
    std::vector<int> writes;
    std::vector<std::vector<int16_t>> written;  // the samples of each write
    int opens = 0;
    int resets = 0;
    int closes = 0;
    int unprepares = 0;
};

class FakeWaveOut final : public WaveOutDevice {
public:
    explicit FakeWaveOut(WaveState& state) : state_(state) {}
    uint32_t open() override;
    uint32_t prepare(int index, int16_t* samples, uint32_t bytes) override;
    void unprepare(int) override { ++state_.unprepares; }
    uint32_t write(int index) override;
    bool done(int index) const override { return state_.done[index]; }
    void reset() override;
    void close() override { ++state_.closes; }

private:
    WaveState& state_;
    std::array<int16_t*, 8> samples_{};
};

class FakeClock final : public SessionClock {
public:
    int64_t nowNs() override { return now.load(); }
    void advanceMs(int64_t ms) { now += ms * 1'000'000; }
    std::atomic<int64_t> now{1'000'000'000};
};

// A media store whose requests run a test hook; records the request kinds.
class FakeMediaStore final : public SessionMediaStore {
public:
    using Hook = std::function<MediaResult(const MediaRequest&)>;
    explicit FakeMediaStore(Hook hook) : hook_(std::move(hook)) {}
    MediaResult handleRequest(const MediaRequest& request) override { return hook_(request); }
    void refreshDriveStates() override {}

private:
    Hook hook_;
};

// A back end over the fakes, and the services of a session built on it.
struct FakeRig : BackendRig {
    WaveState wave;
    FakeMediaStore::Hook mediaHook = [](const MediaRequest&) {
        MediaResult result;
        result.ok = true;
        result.message = L"done";
        return result;
    };

    // clock null: the steady clock.
    SessionServices services(SessionClock* clock);
};

// A small C: that passes the full validation: the assets' "dos/system20.img".
std::vector<unsigned char> hardDiskTemplate();

// assets/firmware (8,192 and 2,048 bytes), assets/dos templates, and an empty data folder.
struct SessionFolders {
    testsupport::TempDir temp;
    std::filesystem::path assets = temp / "assets";
    std::filesystem::path data = temp / "data";
    SessionFolders();
    std::wstring assetsText() const;
    std::wstring dataText() const;
    std::string sessionLog() const;  // the file's bytes
};

std::string lineEnd();  // the platform's line break in text files

}  // namespace sessiontest
