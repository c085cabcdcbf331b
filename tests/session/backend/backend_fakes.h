// Fakes behind the back end's seams: a recording machine in the emulated PC's place, a
// scripted engine client, a web bridge that counts its ends, and the back end built
// over them.
#pragma once

#include "session/backend/at_engine_client.h"
#include "session/backend/engine_machine.h"
#include "session/backend/machine.h"
#include "session/backend/machine_backend.h"
#include "tests/session/backend/fake_web_service.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sessiontest {

// Records every call as one line of text ("key 1e", "mount 128 w C.img"...).
class FakeMachine final : public Machine {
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

    bool start(ProcessorModel model, const std::wstring& baseFolder, const std::vector<uint8_t>& systemRom,
               const std::vector<uint8_t>& diskServicesRom, std::string& error) override;
    void stop(std::string& error) override;
    bool reset(std::string& error) override;
    void setBootDrive(DriveNumber drive) override;
    bool mount(const wchar_t* path, DriveNumber drive, bool writable, std::string& error) override;
    bool unmount(DriveNumber drive, std::string& error) override;
    bool flush(DriveNumber drive, std::string& error) override;
    void sendScancode(uint8_t code, std::string& error) override;
    void sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string& error) override;
    void releaseMouseButtons(std::string& error) override;
    bool runSlice(int16_t* samples, int32_t count, std::string& error) override;
    uint32_t webStatus() override { return 0; }
    std::string_view webRequest() override { return ""; }
    bool answerWebRequest(const std::string&, std::string&) override { return true; }
    const uint32_t* frame(uint32_t* width, uint32_t* height) override;
    void copyTextScreen(char* buffer, size_t size) override;
    bool mouseDriverPresent() override { return false; }
    uint64_t diskReads() override { return 7; }
    uint64_t diskWrites() override { return 3; }
    uint64_t hardDiskOperations() override { return 5; }
    uint64_t driveOperations(DriveNumber drive) override { return static_cast<uint64_t>(drive.bios()) + 1; }
    bool driveDirty(DriveNumber drive) override { return drive == kDriveC; }
    bool takeDiskSaveFailure() override { return false; }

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
    std::optional<ProcessorModel> startedModel;
    bool saveFailsAtStop = false;  // the engine's last save fails when it stops

    bool start(ProcessorModel model, const std::wstring& baseFolder, std::string& lastError) override;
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
    std::unique_ptr<Machine> engineMachine = makeEngineMachine(engine);
    CountingWebBridge web;
    MachineBackend backend{machine, *engineMachine, web};
};

}  // namespace sessiontest
