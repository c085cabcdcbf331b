/*
 * Encodes requests, sends them and reads the responses, with all input and output going through an
 * EngineStream. request() writes header and payload, then readResponse() reads and checks the
 * fixed header and takes the blocks in the order pixels, audio, text, web request. Nothing here
 * searches for the start of the next response, so a failure partway is Broken, while Refused is
 * given only once the whole response was read. waitForEngineEnd() serves the shutdown.
 */
#include "session/backend/engine_protocol.h"

#include <cstring>

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first whatever the host's byte order: 0x00000102 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t getU32(const uint8_t* bytes)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool readBlock(EngineStream& stream, void* buffer, size_t count, std::string& error, uint64_t timeoutMs)
{
    return count == 0 || readExact(stream, buffer, count, error, timeoutMs);
}

// Reads a block of `count` bytes into `out` (resized to count / elementSize elements);
// a trailing partial element is read and dropped, so the stream stays in step.
template <typename T>
bool readElements(EngineStream& stream, std::vector<T>& out, uint32_t count, std::string& error, uint64_t timeoutMs)
{
    std::vector<uint8_t> bytes(count);
    if (!readBlock(stream, bytes.data(), count, error, timeoutMs))
        return false;
    // Rounds down: 9 bytes of 2-byte samples give 4 elements. A failed read returns before this,
    // leaving the earlier elements in `out`.
    out.resize(count / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return true;
}

}  // namespace

std::vector<uint8_t> encodeRequestHeader(AtEngineOp op, uint32_t payloadLength)
{
    std::vector<uint8_t> out;
    putU32(out, static_cast<uint32_t>(op));
    putU32(out, payloadLength);
    return out;
}

std::vector<uint8_t> encodeMountPayload(uint32_t driveIndex, bool writable, const std::string& utf8Path)
{
    std::vector<uint8_t> out;
    putU32(out, driveIndex);
    putU32(out, writable ? 1 : 0);
    // The path has no length or NUL of its own: it is whatever follows the first 8 bytes of the
    // payload.
    out.insert(out.end(), utf8Path.begin(), utf8Path.end());
    return out;
}

std::vector<uint8_t> encodeU32Payload(uint32_t value)
{
    std::vector<uint8_t> out;
    putU32(out, value);
    return out;
}

std::vector<uint8_t> encodeMousePayload(int32_t dx, int32_t dy, uint32_t buttons)
{
    std::vector<uint8_t> out;
    // Negative motion travels as two's complement: -1 becomes FF FF FF FF.
    putU32(out, static_cast<uint32_t>(dx));
    putU32(out, static_cast<uint32_t>(dy));
    putU32(out, buttons);
    return out;
}

std::vector<uint8_t> encodeKeyPayload(uint8_t scancode)
{
    return {scancode};
}

std::optional<AtEngineResponseHeader> decodeResponseHeader(const uint8_t* bytes)
{
    // 17 words of 4 bytes make the 68-byte header, and the assignments below follow the wire
    // order.
    uint32_t words[17];
    for (int i = 0; i < 17; ++i)
        words[i] = getU32(bytes + 4 * i);
    AtEngineResponseHeader h;
    h.magic = words[0];
    h.ok = words[1];
    h.screenWidth = words[2];
    h.screenHeight = words[3];
    h.mouseDriverPresent = words[4];
    h.diskReads = words[5];
    h.diskWrites = words[6];
    h.hardDiskOperations = words[7];
    h.driveOperations[0] = words[8];
    h.driveOperations[1] = words[9];
    h.driveOperations[2] = words[10];
    h.dirtyDrives = words[11];
    h.pixelBytes = words[12];
    h.audioBytes = words[13];
    h.textBytes = words[14];
    h.webStatus = words[15];
    h.webRequestBytes = words[16];
    // The lengths are checked before any buffer is sized from them, so a corrupt header cannot ask
    // for a huge block.
    if (h.magic != kAtEngineMagic || h.pixelBytes > kAtEngineMaxPixelBytes || h.audioBytes > kAtEngineMaxAudioBytes ||
        h.textBytes > kAtEngineMaxTextBytes || h.webRequestBytes > kAtEngineMaxWebRequestBytes)
        return std::nullopt;
    if (h.pixelBytes != 0) {
        // For example, 640 x 480 x 4 = 1,228,800, exactly the largest block allowed.
        const uint64_t picture = static_cast<uint64_t>(h.screenWidth) * h.screenHeight * 4;
        if (h.screenWidth == 0 || h.screenHeight == 0 || picture != h.pixelBytes)
            return std::nullopt;
    }
    return h;
}

bool readExact(EngineStream& stream, void* buffer, size_t count, std::string& error, uint64_t timeoutMs)
{
    // One deadline covers all the pieces: of 30,000 ms, a first piece that takes 20,000 leaves
    // 10,000 for the rest.
    const uint64_t deadline = stream.nowMs() + timeoutMs;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const uint64_t now = stream.nowMs();
        // Past the deadline the wait is 0; the unsigned difference would wrap to an enormous one.
        const long long n = stream.readSome(out + done, count - done, deadline > now ? deadline - now : 0);
        if (n < 0) {
            error = kEngineOutputClosedMessage;
            return false;
        }
        if (n == 0) {
            error = kEngineNotRespondingMessage;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

EngineReply readResponse(EngineStream& stream, AtEngineResponse& response, std::string& error, uint64_t timeoutMs)
{
    uint8_t raw[kAtEngineResponseHeaderBytes];
    // Kept apart so that a message already in `error` survives a failed header read.
    std::string readError;
    if (!readExact(stream, raw, sizeof raw, readError, timeoutMs)) {
        if (error.empty())
            error = readError.empty() ? kEngineInvalidResponseMessage : readError;
        return EngineReply::Broken;
    }
    const std::optional<AtEngineResponseHeader> header = decodeResponseHeader(raw);
    if (!header) {
        if (error.empty())
            error = kEngineInvalidResponseMessage;
        return EngineReply::Broken;
    }
    // From here `response` is changing: after a failed block it holds the new header beside some
    // older blocks.
    response.header = *header;
    const AtEngineResponseHeader& h = response.header;
    bool blocksRead = true;
    if (h.pixelBytes > 0)
        blocksRead = readElements(stream, response.pixels, h.pixelBytes, error, timeoutMs);
    if (blocksRead) {
        // Unlike pixels and text, sound is cleared when its block is empty, or the previous
        // slice's samples would be handed out again.
        if (h.audioBytes > 0)
            blocksRead = readElements(stream, response.audio, h.audioBytes, error, timeoutMs);
        else
            response.audio.clear();
    }
    if (blocksRead && h.textBytes > 0) {
        std::string text(h.textBytes, '\0');
        blocksRead = readBlock(stream, text.data(), text.size(), error, timeoutMs);
        if (blocksRead)
            response.textScreen = std::move(text);
    }
    if (blocksRead) {
        // Replaced even when the length is 0, so an earlier web request does not linger.
        std::string web(h.webRequestBytes, '\0');
        blocksRead = readBlock(stream, web.data(), web.size(), error, timeoutMs);
        response.webRequest = blocksRead ? std::move(web) : std::string();
    }
    if (!blocksRead) {
        if (error.empty())
            error = kEngineInvalidResponseMessage;
        return EngineReply::Broken;
    }
    // Tested after the blocks, because unread ones would be taken for the next header. Any
    // non-zero value passes: 3 is success together with kAtEngineOkDiskSaveFailed.
    if (h.ok == 0) {
        error = kEngineRefusedMessage;
        return EngineReply::Refused;
    }
    return EngineReply::Ok;
}

bool waitForEngineEnd(EngineStream& stream, uint64_t timeoutMs)
{
    const uint64_t deadline = stream.nowMs() + timeoutMs;
    uint8_t scratch[4096];
    for (;;) {
        // Asked before the clock, so an engine already gone gives true even with a time-out of 0.
        if (stream.processEnded())
            return true;
        const uint64_t now = stream.nowMs();
        if (now >= deadline)
            return false;
        // A closed output says the end is near but not when: look again each millisecond.
        if (stream.readSome(scratch, sizeof scratch, deadline - now) < 0)
            stream.sleepOneMs();
    }
}

EngineReply request(EngineStream& stream, AtEngineResponse& response, AtEngineOp op, const void* payload, size_t length,
                    std::string& error, uint64_t timeoutMs)
{
    std::vector<uint8_t> bytes = encodeRequestHeader(op, static_cast<uint32_t>(length));
    const size_t headerBytes = bytes.size();
    if (length != 0) {
        const auto* first = static_cast<const uint8_t*>(payload);
        bytes.insert(bytes.end(), first, first + length);
    }
    const long long written = stream.write(bytes.data(), bytes.size());
    // Compared as signed, so that -1 counts as too few. With a 4-byte payload, 5 bytes written
    // means a closed input, 10 a failed send, and 12 goes on to the response.
    if (written < static_cast<long long>(headerBytes)) {
        error = kEngineInputClosedMessage;
        return EngineReply::Broken;
    }
    if (written != static_cast<long long>(bytes.size())) {
        error = kEngineSendFailedMessage;
        return EngineReply::Broken;
    }
    return readResponse(stream, response, error, timeoutMs);
}
