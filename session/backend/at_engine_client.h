// The client of the external processor engine: starts and stops the engine process
// and carries one request at a time to it. Each request is answered by one response;
// the client keeps the last header and blocks, which the back-end facade reads.
// Every failure leaves its reason in the error text the caller passes in.
#pragma once

#include "pc/drive_number.h"
#include "session/backend/engine_connection.h"
#include "session/backend/engine_protocol.h"
#include "session/backend/processor_model.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AtEngineClient {
public:
    virtual ~AtEngineClient() = default;

    // Starts the engine for the model with the assets folder and takes its first response.
    virtual bool start(ProcessorModel model, const std::wstring& baseFolder, std::string& lastError) = 0;
    // Ends the engine and forgets its state.
    virtual void stop(std::string& lastError) = 0;
    // Sends one request and reads its response.
    virtual bool request(AtEngineOp op, const uint8_t* payload, uint32_t length, std::string& lastError) = 0;

    // The engine's drive index is the drive's slot; a null path fails at once.
    bool mountDisk(const wchar_t* path, DriveNumber drive, bool writable, std::string& lastError);

    const AtEngineResponseHeader& header() const { return response_.header; }
    const std::vector<uint32_t>& pixels() const { return response_.pixels; }
    const std::vector<int16_t>& audio() const { return response_.audio; }
    const std::string& textScreen() const { return response_.textScreen; }
    const std::string& webRequest() const { return response_.webRequest; }

    // True once after the engine said that a disk image could not be saved: a response
    // flagged so, a refused Quit, or an engine that exited with a failure.
    bool takeDiskSaveFailure() { return std::exchange(diskSaveFailed_, false); }

protected:
    // Keeps a response as the protocol says: a pixel or text block of length 0 keeps
    // the previous one; audio and the web request are always replaced.
    void keepResponse(const AtEngineResponseHeader& header, std::vector<uint32_t> pixels, std::vector<int16_t> audio,
                      std::string text, std::string webRequest);
    void forgetResponse();
    AtEngineResponse& lastResponse() { return response_; }
    void noteDiskSaveFailure() { diskSaveFailed_ = true; }
    // Notes the flags of the last response.
    void noteFlags()
    {
        if (response_.header.ok & kAtEngineOkDiskSaveFailed)
            diskSaveFailed_ = true;
    }

private:
    AtEngineResponse response_;
    bool diskSaveFailed_ = false;
};

// The engine client over an engine process: a broken stream (a short write, a timeout,
// an invalid header, a block that does not arrive) ends the engine, since what follows
// on the pipe can no longer be trusted; the next request answers that it is not running.
class PipedAtEngineClient final : public AtEngineClient {
public:
    explicit PipedAtEngineClient(EngineStarter& starter, uint64_t readTimeoutMs = kAtEngineReadTimeoutMs);
    PipedAtEngineClient(const PipedAtEngineClient&) = delete;
    PipedAtEngineClient& operator=(const PipedAtEngineClient&) = delete;

    bool start(ProcessorModel model, const std::wstring& baseFolder, std::string& lastError) override;
    void stop(std::string& lastError) override;
    bool request(AtEngineOp op, const uint8_t* payload, uint32_t length, std::string& lastError) override;
    bool engineRunning() const { return connection_ != nullptr; }

private:
    void abandonEngine();
    void endEngine(bool saved);

    EngineStarter& starter_;
    uint64_t readTimeoutMs_;
    std::unique_ptr<EngineConnection> connection_;
};

// How long a stopping engine may take to exit before it is terminated.
constexpr uint64_t kAtEngineExitGraceMs = 3000;

// The process's engine client.
AtEngineClient& processAtEngineClient();
