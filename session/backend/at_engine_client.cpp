#include "session/backend/at_engine_client.h"

#include "host/utf8.h"

#include <cstring>
#include <utility>

namespace {

// Little-endian u32 at the start of a payload.
uint32_t payloadU32(const uint8_t* payload)
{
    return static_cast<uint32_t>(payload[0]) | static_cast<uint32_t>(payload[1]) << 8 |
           static_cast<uint32_t>(payload[2]) << 16 | static_cast<uint32_t>(payload[3]) << 24;
}

}  // namespace

bool AtEngineClient::mountDisk(const wchar_t* path, DriveNumber drive, bool writable, std::string& lastError)
{
    if (!path)
        return false;
    std::vector<uint8_t> payload =
        encodeMountPayload(static_cast<uint32_t>(drive.slot()), writable, util_utf8_from_wide(path));
    return request(AtEngineOp::Mount, payload.data(), static_cast<uint32_t>(payload.size()), lastError);
}

void AtEngineClient::keepResponse(const AtEngineResponseHeader& header, std::vector<uint32_t> pixels,
                                  std::vector<int16_t> audio, std::string text, std::string webRequest)
{
    response_.header = header;
    noteFlags();
    if (!pixels.empty())
        response_.pixels = std::move(pixels);
    response_.audio = std::move(audio);
    if (!text.empty())
        response_.textScreen = std::move(text);
    response_.webRequest = std::move(webRequest);
}

void AtEngineClient::forgetResponse()
{
    response_ = AtEngineResponse{};
}

PipedAtEngineClient::PipedAtEngineClient(EngineStarter& starter, uint64_t readTimeoutMs)
    : starter_(starter), readTimeoutMs_(readTimeoutMs)
{
}

bool PipedAtEngineClient::start(ProcessorModel model, const std::wstring& baseFolder, std::string& lastError)
{
    if (connection_)
        stop(lastError);
    lastError.clear();
    forgetResponse();
    connection_ = starter_.start(engineLaunchCommand(baseFolder, model), lastError);
    if (!connection_) {
        if (lastError.empty())
            lastError = kEngineCouldNotStartMessage;
        return false;
    }
    // The engine answers once on its own when it is ready.
    const EngineReply reply = readResponse(connection_->stream(), lastResponse(), lastError, readTimeoutMs_);
    if (reply == EngineReply::Ok)
        return true;
    const std::string reason = lastError;
    if (reply == EngineReply::Broken)
        abandonEngine();
    else
        stop(lastError);
    lastError = reason;
    return false;
}

void PipedAtEngineClient::stop(std::string& lastError)
{
    bool saved = false;
    if (connection_ && !connection_->stream().processEnded()) {
        // Quit saves every image; a refusal means some of them could not be saved.
        saved = request(AtEngineOp::Quit, nullptr, 0, lastError);
        if (!saved && connection_)
            noteDiskSaveFailure();
    }
    if (connection_)
        endEngine(saved);
    connection_.reset();
    forgetResponse();
}

bool PipedAtEngineClient::request(AtEngineOp op, const uint8_t* payload, uint32_t length, std::string& lastError)
{
    lastError.clear();
    if (!connection_) {
        lastError = kEngineNotRunningMessage;
        return false;
    }
    // A slice never asks for more than the engine's audio block can carry.
    uint8_t capped[4];
    if (op == AtEngineOp::RunSlice && length == sizeof capped && payloadU32(payload) > kAtEngineMaxSliceSamples) {
        const std::vector<uint8_t> most = encodeU32Payload(kAtEngineMaxSliceSamples);
        std::memcpy(capped, most.data(), sizeof capped);
        payload = capped;
    }
    const EngineReply reply =
        ::request(connection_->stream(), lastResponse(), op, payload, length, lastError, readTimeoutMs_);
    if (reply == EngineReply::Ok)
        noteFlags();
    if (reply == EngineReply::Broken)
        abandonEngine();
    return reply == EngineReply::Ok;
}

// The stream is out of step: no request can be answered any more. Closing the input
// still lets a live engine save its images before it exits.
void PipedAtEngineClient::abandonEngine()
{
    if (connection_) {
        endEngine(false);
        connection_.reset();
    }
    forgetResponse();
}

// Closes the engine's input, which makes it save its images and exit: an exit code
// other than 0 says a save failed. An engine that does not exit in time is ended, and
// loses what it had not saved unless a Quit had saved it already. An engine that had
// ended on its own lost the writes its last response still held unsaved.
void PipedAtEngineClient::endEngine(bool saved)
{
    if (!saved && connection_->stream().processEnded() && header().dirtyDrives != 0)
        noteDiskSaveFailure();
    connection_->closeInput();
    if (!waitForEngineEnd(connection_->stream(), kAtEngineExitGraceMs)) {
        connection_->terminate();
        if (!saved)
            noteDiskSaveFailure();
        return;
    }
    const std::optional<uint32_t> code = connection_->exitCode();
    if (code && *code != 0)
        noteDiskSaveFailure();
}

AtEngineClient& processAtEngineClient()
{
    static PipedAtEngineClient client(platformEngineStarter());
    return client;
}
