// The client of the external processor engine: starts and stops the engine process
// and carries one request at a time to it. Each request is answered by one response;
// the client keeps the last header and blocks, which the back-end facade reads.
// Every failure leaves its reason in the error text the caller passes in.
#pragma once

#include "session/engine_protocol.h"

#include <cstdint>
#include <string>
#include <vector>

class AtEngineClient {
public:
    virtual ~AtEngineClient() = default;

    // Starts the engine for the model with the assets folder and takes its first response.
    virtual bool start(int32_t model, const std::wstring& baseFolder, std::string& lastError) = 0;
    // Ends the engine and forgets its state.
    virtual void stop(std::string& lastError) = 0;
    // Sends one request and reads its response.
    virtual bool request(AtEngineOp op, const uint8_t* payload, uint32_t length, std::string& lastError) = 0;

    // Drive 0, 1 or 0x80 (index 0, 1, 2); a null path or another drive fails at once.
    bool mountDisk(const wchar_t* path, int drive, bool writable, std::string& lastError);

    const AtEngineResponseHeader& header() const { return header_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    const std::vector<int16_t>& audio() const { return audio_; }
    const std::string& textScreen() const { return textScreen_; }
    const std::string& webRequest() const { return webRequest_; }

protected:
    // Keeps a response as the protocol says: a pixel or text block of length 0 keeps
    // the previous one; audio and the web request are always replaced.
    void keepResponse(const AtEngineResponseHeader& header, std::vector<uint32_t> pixels,
                      std::vector<int16_t> audio, std::string text, std::string webRequest);
    void forgetResponse();

private:
    AtEngineResponseHeader header_;
    std::vector<uint32_t> pixels_;
    std::vector<int16_t> audio_;
    std::string textScreen_;
    std::string webRequest_;
};

// Engine drive index of a facade drive number (0 A:, 1 B:, 0x80 C:), or -1.
int atEngineDriveIndex(int drive);

// The process's engine client.
AtEngineClient& processAtEngineClient();
