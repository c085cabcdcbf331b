// Fakes behind the back end's seams: a recording emulated PC, a scripted engine client,
// a web bridge that counts its ends, and the back end built over them.
#pragma once

#include "session/backend/at_engine_client.h"
#include "session/backend/built_in_machine.h"
#include "session/backend/machine_backend.h"
#include "tests/session/backend/fake_web_service.h"

#include <atomic>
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

// The back end over the fakes.
struct BackendRig {
    FakeMachine machine;
    ScriptedEngine engine;
    CountingWebBridge web;
    MachineBackend backend{machine, engine, web};
};

}  // namespace sessiontest
