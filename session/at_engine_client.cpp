#include "session/at_engine_client.h"

#include "host/utf8.h"

#include <utility>

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Until the engine program is bundled, no engine process can run.
class AbsentAtEngineClient final : public AtEngineClient {
public:
    bool start(int32_t, const std::wstring&, std::string& lastError) override
    {
        lastError = kAtEngineNotRunning;
        return false;
    }
    void stop(std::string&) override { forgetResponse(); }
    bool request(AtEngineOp, const uint8_t*, uint32_t, std::string& lastError) override
    {
        lastError = kAtEngineNotRunning;
        return false;
    }
};

}  // namespace

int atEngineDriveIndex(int drive)
{
    switch (drive) {
        case 0: return 0;
        case 1: return 1;
        case 0x80: return 2;
        default: return -1;
    }
}

bool AtEngineClient::mountDisk(const wchar_t* path, int drive, bool writable, std::string& lastError)
{
    int index = atEngineDriveIndex(drive);
    if (!path || index < 0)
        return false;
    std::vector<uint8_t> payload;
    putU32(payload, static_cast<uint32_t>(index));
    putU32(payload, writable ? 1u : 0u);
    std::string utf8 = util_utf8_from_wide(path);
    payload.insert(payload.end(), utf8.begin(), utf8.end());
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
    pixels_.clear();
    textScreen_.clear();
}

AtEngineClient& processAtEngineClient()
{
    static AbsentAtEngineClient client;
    return client;
}
