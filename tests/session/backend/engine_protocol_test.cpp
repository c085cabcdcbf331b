/*
 * Checks the client side of the engine's binary protocol against a scripted stream with a fake
 * clock, so 30-second timeouts run without real waiting. Each test queues response bytes, often
 * built by ResponseBuilder, or sets a failure, then calls request, readResponse or readExact and
 * compares the reply, the message and what is left in the stream. A response is a 68-byte header
 * followed by its pixel, audio, text and web blocks; reading too few or too many bytes would
 * misplace the next header.
 */
#include "session/backend/engine_protocol.h"
#include "tests/session/backend/fake_engine_stream.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> filled(size_t n, uint8_t value = 0x11)
{
    return std::vector<uint8_t>(n, value);
}

TEST(EngineProtocolEncoding, RequestsAreLittleEndianWithTheirPayloads)
{
    // The header is two 32-bit words, operation then payload length: RunSlice is 7, and its
    // payload is 4 bytes.
    EXPECT_EQ(encodeRequestHeader(AtEngineOp::RunSlice, 4), (std::vector<uint8_t>{7, 0, 0, 0, 4, 0, 0, 0}));
    // The path follows the two words as UTF-8 with no terminator or length of its own, so its end
    // follows from the payload length in the header.
    EXPECT_EQ(encodeMountPayload(2, true, "C:\\\xC3\xA9.img"),
              (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 'C', ':', '\\', 0xC3, 0xA9, '.', 'i', 'm', 'g'}));
    // Negative movement travels as two's complement, so -1 becomes four 0xFF bytes.
    EXPECT_EQ(encodeMousePayload(-1, 2, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0}));

    FakeEngineStream stream;
    // The reply is queued before the request because request also reads the response, and the fake
    // stream never produces one by itself.
    stream.arrive(ResponseBuilder{}.bytes());
    AtEngineResponse response;
    std::string error;
    const std::vector<uint8_t> samples = encodeU32Payload(800);
    EXPECT_EQ(request(stream, response, AtEngineOp::RunSlice, samples.data(), samples.size(), error), EngineReply::Ok);
    // 800 is 0x320, so its low byte 0x20 goes first, then 0x03.
    EXPECT_EQ(stream.written, (std::vector<uint8_t>{7, 0, 0, 0, 4, 0, 0, 0, 0x20, 0x03, 0, 0}));
    EXPECT_EQ(stream.writeCalls, 1u) << "header and payload go out in one write";
}

TEST(EngineProtocolResponse, BlocksReplaceOrKeepWhatTheClientHolds)
{
    FakeEngineStream stream;
    ResponseBuilder first;
    first.width = 2;
    first.height = 1;
    first.pixels = {1, 0, 0, 0, 2, 0, 0, 0};
    // 1600 bytes make 800 samples, as each sample takes two bytes.
    first.audio = filled(1600);
    first.text = {'A', ':', '\\', '>'};
    first.web = {'u', 'r', 'l'};
    first.webStatus = 0x101;
    ResponseBuilder second;  // no pixels, no text, no audio, no web request
    second.width = 320;
    second.height = 200;
    stream.arrive(first.bytes());
    stream.arrive(second.bytes());

    // The same object goes through both reads, since an empty block can only keep a picture or
    // text that an earlier response left there.
    AtEngineResponse response;
    std::string error;
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    EXPECT_EQ(response.pixels, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(response.audio.size(), 800u);
    EXPECT_EQ(response.textScreen, "A:\\>");
    EXPECT_EQ(response.webRequest, "url");
    EXPECT_EQ(response.header.webStatus, 0x101u);
    // ResponseBuilder writes 0 to 6 into header words 4 to 10, so a 6 here shows that slot 2 is
    // read from word 10.
    EXPECT_EQ(response.header.driveOperations[2], 6u);

    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    // The size fields follow the newest header even when the picture is kept, so here they say 320
    // x 200 while the pixels are still the two from before.
    EXPECT_EQ(response.header.screenWidth, 320u);
    EXPECT_EQ(response.pixels, (std::vector<uint32_t>{1, 2})) << "an empty pixel block keeps the picture";
    EXPECT_EQ(response.textScreen, "A:\\>") << "an empty text block keeps the text";
    // Audio and web requests belong to one response only: an empty block clears them, or the old
    // sound and request would be handled twice.
    EXPECT_TRUE(response.audio.empty());
    EXPECT_TRUE(response.webRequest.empty());
    EXPECT_TRUE(error.empty());
}

TEST(EngineProtocolResponse, OkZeroIsRefusedAndTheStreamStaysInStep)
{
    FakeEngineStream stream;
    ResponseBuilder refused;
    refused.ok = 0;
    // The refused response carries one text byte, which must still be consumed; left in the pipe,
    // it would shift the next header by a byte and break its magic.
    refused.text = {'x'};
    stream.arrive(refused.bytes());
    stream.arrive(ResponseBuilder{}.bytes());
    AtEngineResponse response;
    std::string error;
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Refused);
    EXPECT_EQ(error, kEngineRefusedMessage);
    error.clear();
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Ok);
    EXPECT_EQ(stream.pendingBytes(), 0u);
}

// Headers that must be refused before anything after them is read.
TEST(EngineProtocolResponse, InvalidHeadersAreRefusedWithoutReadingOn)
{
    struct Case {
        const char* name;
        ResponseBuilder response;
    };
    std::vector<Case> cases;
    {
        ResponseBuilder r;
        r.magic = 0x4E45584E;
        cases.push_back({"bad magic", r});
    }
    {
        ResponseBuilder r;
        r.width = 640;
        r.height = 481;
        // The limit equals 640 x 480 x 4 bytes; this header declares 4 bytes, one pixel, more.
        r.pixelBytes = kAtEngineMaxPixelBytes + 4;
        cases.push_back({"pixel block over 1,228,800", r});
    }
    {
        ResponseBuilder r;
        // Two bytes over keeps the length a whole number of samples, so only the limit is
        // exceeded.
        r.audioBytes = kAtEngineMaxAudioBytes + 2;
        cases.push_back({"audio block over 9,600", r});
    }
    {
        ResponseBuilder r;
        r.textBytes = kAtEngineMaxTextBytes + 1;
        cases.push_back({"text block over 16,384", r});
    }
    {
        ResponseBuilder r;
        r.webBytes = kAtEngineMaxWebRequestBytes + 1;
        cases.push_back({"web request over 1,023", r});
    }
    {
        ResponseBuilder r;
        r.width = 2;
        r.height = 2;
        // 2 x 2 pixels need 16 bytes, and 12 is within the limit, so only the comparison with the
        // screen size can refuse it.
        r.pixels = filled(12);
        cases.push_back({"pixels not width x height x 4", r});
    }
    {
        ResponseBuilder r;
        r.width = 0;
        r.height = 4;
        // A zero width gives an expected size of 0, so a block of 16 bytes contradicts it.
        r.pixels = filled(16);
        cases.push_back({"pixels with a zero width", r});
    }
    for (const Case& c : cases) {
        FakeEngineStream stream;
        // Only the header is queued from the case; the 64 filler bytes after it stand for data
        // that must stay unread, whatever lengths the header declares.
        stream.arrive(c.response.header());
        stream.arrive(filled(64));
        AtEngineResponse response;
        std::string error;
        EXPECT_EQ(readResponse(stream, response, error), EngineReply::Broken) << c.name;
        EXPECT_EQ(error, kEngineInvalidResponseMessage) << c.name;
        EXPECT_EQ(stream.pendingBytes(), 64u) << c.name << ": nothing after the header is read";
    }
}

TEST(EngineProtocolResponse, TruncatedHeaderFromAnEndedEngineIsNotResponding)
{
    FakeEngineStream stream;
    std::vector<uint8_t> header = ResponseBuilder{}.header();
    // 40 of the 68 header bytes arrive, then the engine ends at 5 ms, so the rest can never come.
    header.resize(40);
    stream.arrive(header);
    stream.endAt(5);
    AtEngineResponse response;
    std::string error;
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Broken);
    EXPECT_EQ(error, kEngineNotRespondingMessage);
    EXPECT_LT(stream.nowMs(), 10u) << "an ended engine fails as soon as the pipe is empty";
}

TEST(EngineProtocolRead, EachBlockHasItsOwnDeadline)
{
    // The header after 20 s and the audio block 20 s later: neither wait reaches 30 s.
    FakeEngineStream slow;
    ResponseBuilder r;
    r.audio = filled(16);
    const std::vector<uint8_t> all = r.bytes();
    // The split falls at byte 68, the end of the header. One deadline for the whole response would
    // expire at 30 s, before the audio arrives at 40 s.
    slow.arrive({all.begin(), all.begin() + 68}, 20000);
    slow.arrive({all.begin() + 68, all.end()}, 40000);
    AtEngineResponse response;
    std::string error;
    EXPECT_EQ(readResponse(slow, response, error), EngineReply::Ok) << error;

    // A block that never comes fails after 30 s with the read's message.
    FakeEngineStream stalled;
    // The header and 8 of the 16 audio bytes are there at time 0, so the clock moves only during
    // the wait for the other 8 and stops exactly at the timeout.
    stalled.arrive({all.begin(), all.begin() + 68 + 8});
    error.clear();
    EXPECT_EQ(readResponse(stalled, response, error), EngineReply::Broken);
    EXPECT_EQ(error, kEngineNotRespondingMessage);
    EXPECT_EQ(stalled.nowMs(), kAtEngineReadTimeoutMs);
}

TEST(EngineProtocolRead, BytesWrittenBeforeTheEngineEndedAreStillRead)
{
    FakeEngineStream stream;
    // The process counts as ended before the first read, so a reader that checked for the end
    // before emptying the pipe would lose a complete response.
    stream.endAt(0);
    stream.arrive(ResponseBuilder{}.bytes());
    AtEngineResponse response;
    std::string error;
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Ok);
}

TEST(EngineProtocolRead, ProcessDeathMidBlockFailsAtOnce)
{
    FakeEngineStream stream;
    ResponseBuilder r;
    r.width = 100;
    r.height = 100;
    r.pixels = filled(40000);
    std::vector<uint8_t> bytes = r.bytes();
    // Keeps the header and 1000 of the 40,000 pixel bytes; the client must not wait out the
    // timeout for the remainder once the process is gone.
    bytes.resize(68 + 1000);
    stream.arrive(bytes);
    stream.endAt(3);
    AtEngineResponse response;
    std::string error;
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Broken);
    EXPECT_EQ(error, kEngineNotRespondingMessage);
    EXPECT_LT(stream.nowMs(), 10u);
}

TEST(EngineProtocolRead, FailedReadIsAClosedOutput)
{
    FakeEngineStream stream;
    // A failing read returns -1, unlike the 0 of a read that merely found nothing, and the two
    // lead to different messages.
    stream.failReads();
    uint8_t byte = 0;
    std::string error;
    EXPECT_FALSE(readExact(stream, &byte, 1, error));
    EXPECT_EQ(error, kEngineOutputClosedMessage);
}

TEST(EngineProtocolRequest, ShortWritesNameTheFailedPart)
{
    AtEngineResponse response;
    std::string error;
    FakeEngineStream closed;
    // With no room at all the write itself fails, which is reported as a closed input.
    closed.failWritesAfter(0);
    EXPECT_EQ(request(closed, response, AtEngineOp::Reset, nullptr, 0, error), EngineReply::Broken);
    EXPECT_EQ(error, kEngineInputClosedMessage);

    FakeEngineStream shortPayload;
    // The message has 21 bytes: 8 of header and 13 of payload. The stream takes 10, so the header
    // got through whole and the failure lies in the payload.
    shortPayload.failWritesAfter(10);
    const std::vector<uint8_t> mount = encodeMountPayload(0, true, "a.img");
    error.clear();
    EXPECT_EQ(request(shortPayload, response, AtEngineOp::Mount, mount.data(), mount.size(), error),
              EngineReply::Broken);
    EXPECT_EQ(error, kEngineSendFailedMessage);
}

TEST(EngineProtocolResponse, OddAudioBlockKeepsWholeSamplesAndStaysInStep)
{
    FakeEngineStream stream;
    ResponseBuilder odd;
    // Five bytes hold two samples and a spare byte. The spare is dropped from the audio but must
    // be read, or the next response would start one byte early.
    odd.audio = filled(5);
    stream.arrive(odd.bytes());
    stream.arrive(ResponseBuilder{}.bytes());
    AtEngineResponse response;
    std::string error;
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Ok);
    EXPECT_EQ(response.audio.size(), 2u);
    EXPECT_EQ(readResponse(stream, response, error), EngineReply::Ok);
}

}  // namespace
