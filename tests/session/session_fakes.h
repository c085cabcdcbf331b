// Fakes behind the session's seams: a recording emulated PC, a scripted engine client,
// a wave device whose buffers the test returns, a clock the test moves, a media store
// the test scripts, and a small assets folder with firmware-sized files.
#pragma once

#include "session/at_engine_client.h"
#include "session/built_in_machine.h"
#include "session/frame_loop.h"
#include "session/machine_backend.h"
#include "session/session_clock.h"
#include "session/session_media_store.h"
#include "session/wave_out_device.h"
#include "tests/session/fake_web_service.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sessiontest {

// Records every call as one line of text ("key 1e", "mount 128 w C.img"...).
class FakeMachine final : public BuiltInMachine {
public:
    bool createResult = true;
    bool resetResult = true;
    std::map<int, bool> flushResult;  // drive -> result (true when absent)
    bool mountResult = true;
    int16_t sampleValue = 0;  // every rendered sample
    std::vector<uint32_t> pixels = std::vector<uint32_t>(4 * 2, 0x00112233);
    std::string text = "C:\\>\n";

    std::vector<std::string> calls();  // taken and cleared
    bool running() const { return running_; }

    bool create(const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void stop() override;
    bool reset() override;
    void renderAudio(int16_t* samples, int32_t count) override;
    void keyScancode(uint8_t code) override;
    void mouseEvent(int32_t dx, int32_t dy, uint32_t buttons) override;
    void mouseRelease() override;
    const uint32_t* frame(uint32_t* width, uint32_t* height) override;
    void captureText(char* buffer, size_t length) override;
    bool mouseDriverPresent() override { return false; }
    uint64_t diskReads() override { return 7; }
    uint64_t diskWrites() override { return 3; }
    uint64_t hardDiskOperations() override { return 5; }
    uint64_t driveOperations(int drive) override { return static_cast<uint64_t>(drive) + 1; }
    bool driveDirty(int drive) override { return drive == 0x80; }
    bool mountImage(const wchar_t* path, int drive, bool writable) override;
    bool flushDrive(int drive) override;
    bool ejectDrive(int drive) override;
    void setBootDrive(int drive) override;
    uint32_t bridgeStatus() override { return 0; }
    const char* bridgeRequestText() override { return ""; }
    void bridgeSetResponse(const uint8_t*, uint32_t) override {}

private:
    void record(std::string call);
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::atomic<bool> running_{false};
};

// Answers as the test scripts; records requests as "op payload-bytes".
class ScriptedEngine final : public AtEngineClient {
public:
    bool startResult = true;
    std::string startMessage = "The AT engine is not running.";
    std::map<AtEngineOp, std::string> failures;  // op -> message of its failure
    std::vector<std::string> requests;
    int starts = 0;
    int stops = 0;
    int32_t startedModel = 0;
    bool saveFailsAtStop = false;  // the engine's last save fails when it stops

    bool start(int32_t model, const std::wstring& baseFolder, std::string& lastError) override;
    void stop(std::string& lastError) override;
    bool request(AtEngineOp op, const uint8_t* payload, uint32_t length, std::string& lastError) override;
    void respond(const AtEngineResponseHeader& header, std::vector<uint32_t> pixels, std::vector<int16_t> audio,
                 std::string text)
    {
        keepResponse(header, std::move(pixels), std::move(audio), std::move(text), {});
    }
};

struct FakeWebServiceHostHolder {
    FakeWebServiceHost host;
};

class CountingWebBridge final : private FakeWebServiceHostHolder, public WebServiceBridge {
public:
    CountingWebBridge() : WebServiceBridge(host) {}
    void end() override { ++ends; }
    int ends = 0;
};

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
struct FakeRig {
    FakeMachine machine;
    ScriptedEngine engine;
    CountingWebBridge web;
    MachineBackend backend{machine, engine, web};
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
