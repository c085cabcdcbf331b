/*
 * Holds the shared half of the engine client and the stand-alone client the process gets, whose
 * start and request always fail with one message. mountDisk checks and encodes its arguments, then
 * goes through the virtual request, so it fails here too. keepResponse and forgetResponse manage
 * the state that the accessors expose.
 */
#include "session/at_engine_client.h"

#include "host/utf8.h"

#include <utility>

namespace {

// Until the engine program is bundled, no engine process can run.
class AbsentAtEngineClient final : public AtEngineClient {
public:
    bool start(int32_t, const std::wstring&, std::string& lastError) override
    {
        lastError = kEngineNotRunningMessage;
        return false;
    }
    void stop(std::string&) override { forgetResponse(); }
    bool request(AtEngineOp, const uint8_t*, uint32_t, std::string& lastError) override
    {
        lastError = kEngineNotRunningMessage;
        return false;
    }
};

}  // namespace

int atEngineDriveIndex(int drive)
{
    switch (drive) {
        case 0: return 0;
        case 1: return 1;
        // 0x80 is the BIOS number of the first hard disk.
        case 0x80: return 2;
        default: return -1;
    }
}

bool AtEngineClient::mountDisk(const wchar_t* path, int drive, bool writable, std::string& lastError)
{
    int index = atEngineDriveIndex(drive);
    if (!path || index < 0)
        return false;
    // The path travels as UTF-8, and the drive as its index: 0x80 is sent as 2.
    std::vector<uint8_t> payload = encodeMountPayload(static_cast<uint32_t>(index), writable, util_utf8_from_wide(path));
    return request(AtEngineOp::Mount, payload.data(), static_cast<uint32_t>(payload.size()), lastError);
}

void AtEngineClient::keepResponse(const AtEngineResponseHeader& header, std::vector<uint32_t> pixels,
                                  std::vector<int16_t> audio, std::string text, std::string webRequest)
{
    header_ = header;
    if (!pixels.empty())
        pixels_ = std::move(pixels);
    audio_ = std::move(audio);
    if (!text.empty())
        textScreen_ = std::move(text);
    webRequest_ = std::move(webRequest);
}

void AtEngineClient::forgetResponse()
{
    header_ = {};
    // Cleared directly because keepResponse takes empty pixels or text as unchanged; otherwise an
    // old picture would survive into the next engine's responses.
    pixels_.clear();
    textScreen_.clear();
}

AtEngineClient& processAtEngineClient()
{
    // Created on the first call and shared by all callers, so the reference stays valid until the
    // program exits.
    static AbsentAtEngineClient client;
    return client;
}
