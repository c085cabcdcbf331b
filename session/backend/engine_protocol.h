// The wire format between the machine thread and the external processor engine, and
// the blocking reads and writes over a small byte-stream seam (pipes on Windows, a
// fake in tests). Requests are an operation code, a payload length and the payload;
// every request is answered by one response: a 68-byte header and up to four blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class AtEngineOp : uint32_t {
    Reset = 1,
    Mount = 2,
    Unmount = 3,
    Flush = 4,
    Key = 5,
    Mouse = 6,
    RunSlice = 7,
    Quit = 8,
    WebReply = 9,
};

struct AtEngineResponseHeader {
    uint32_t magic = 0;
    uint32_t ok = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t mouseDriverPresent = 0;
    uint32_t diskReads = 0;
    uint32_t diskWrites = 0;
    uint32_t hardDiskOperations = 0;
    uint32_t driveOperations[3] = {0, 0, 0};
    uint32_t dirtyDrives = 0;
    uint32_t pixelBytes = 0;
    uint32_t audioBytes = 0;
    uint32_t textBytes = 0;
    uint32_t webStatus = 0;
    uint32_t webRequestBytes = 0;
};

constexpr size_t kAtEngineRequestHeaderBytes = 8;
constexpr size_t kAtEngineResponseHeaderBytes = 68;
constexpr uint32_t kAtEngineMagic = 0x4E45584F;  // "OXEN" read little-endian
constexpr uint32_t kAtEngineMaxPixelBytes = 1228800;
constexpr uint32_t kAtEngineMaxAudioBytes = 9600;
constexpr uint32_t kAtEngineMaxTextBytes = 16384;
constexpr uint32_t kAtEngineMaxWebRequestBytes = 1023;
constexpr uint32_t kAtEngineMaxSliceSamples = 4800;
constexpr uint64_t kAtEngineReadTimeoutMs = 30000;
// `ok` bit beside success: a save of a disk image the engine made on its own failed
// since its last response (reported once; the engine keeps the sectors and retries).
constexpr uint32_t kAtEngineOkDiskSaveFailed = 2;

// What the client keeps of the responses: the header of the last one and the blocks,
// where an empty pixel or text block keeps the previous one.
struct AtEngineResponse {
    AtEngineResponseHeader header;
    std::vector<uint32_t> pixels;
    std::vector<int16_t> audio;
    std::string textScreen;
    std::string webRequest;
};

// The engine's standard input and output, and whether the engine still runs.
class EngineStream {
public:
    virtual ~EngineStream() = default;
    // One write of the whole buffer: the bytes written, or -1 on an error.
    virtual long long write(const void* data, size_t length) = 0;
    // Waits up to `timeoutMs` for output and reads at most `length` bytes of it: the
    // count; 0 when nothing came in time or the engine ended with nothing left to read;
    // -1 when the output is closed or cannot be read.
    virtual long long readSome(void* buffer, size_t length, uint64_t timeoutMs) = 0;
    virtual bool processEnded() = 0;
    virtual uint64_t nowMs() = 0;
    virtual void sleepOneMs() = 0;
};

// How a request or a read went. Broken means the stream is out of step (a short
// write, a timeout, an invalid header, a failed block read): the engine must be
// stopped. Refused means a whole response arrived with `ok` = 0.
enum class EngineReply { Ok, Refused, Broken };

// The messages of the engine client.
inline constexpr char kEngineNotRunningMessage[] = "The AT engine is not running.";
inline constexpr char kEngineInputClosedMessage[] = "The AT engine input pipe closed.";
inline constexpr char kEngineSendFailedMessage[] = "The AT engine could not receive the operation.";
inline constexpr char kEngineInvalidResponseMessage[] = "Invalid AT engine response.";
inline constexpr char kEngineRefusedMessage[] = "The AT engine could not complete this operation. See at-engine.log.";
inline constexpr char kEngineOutputClosedMessage[] = "The AT engine closed its output pipe.";
inline constexpr char kEngineNotRespondingMessage[] =
    "The AT engine stopped responding. See at-engine.log in the data folder.";
inline constexpr char kEngineCouldNotStartMessage[] =
    "The bundled AT engine could not start. Check that the engine folder is beside Oxbrin5150.exe.";
inline constexpr char kEngineNotManagedMessage[] = "Cannot manage the AT engine process.";

// The 8-byte request header.
std::vector<uint8_t> encodeRequestHeader(AtEngineOp op, uint32_t payloadLength);
// Payloads: drive index and writable flag and the UTF-8 path; one u32; the mouse motion;
// one scan code.
std::vector<uint8_t> encodeMountPayload(uint32_t driveIndex, bool writable, const std::string& utf8Path);
std::vector<uint8_t> encodeU32Payload(uint32_t value);
std::vector<uint8_t> encodeMousePayload(int32_t dx, int32_t dy, uint32_t buttons);
std::vector<uint8_t> encodeKeyPayload(uint8_t scancode);

// Decodes a 68-byte header; nothing when the magic is wrong, a length is over its
// limit, or a pixel block disagrees with the picture's size (not width x height x 4
// with both non-zero).
std::optional<AtEngineResponseHeader> decodeResponseHeader(const uint8_t* bytes);

// Reads exactly `count` bytes, each call with its own deadline of `timeoutMs`. Bytes
// already in the pipe are read even after the engine ended. On failure `error` gets
// the reason.
bool readExact(EngineStream& stream, void* buffer, size_t count, std::string& error,
               uint64_t timeoutMs = kAtEngineReadTimeoutMs);

// Reads one response into `response`; `error` gets the reason of a failure.
EngineReply readResponse(EngineStream& stream, AtEngineResponse& response, std::string& error,
                         uint64_t timeoutMs = kAtEngineReadTimeoutMs);

// Waits up to `timeoutMs` for the engine to end, reading and dropping what it still
// writes so that a full output pipe cannot hold it; true when it ended.
bool waitForEngineEnd(EngineStream& stream, uint64_t timeoutMs);

// Sends one request (header and payload in one write) and reads its response.
EngineReply request(EngineStream& stream, AtEngineResponse& response, AtEngineOp op, const void* payload, size_t length,
                    std::string& error, uint64_t timeoutMs = kAtEngineReadTimeoutMs);
