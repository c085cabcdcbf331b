/*
 * Plays the guest's side of WebServiceBridge, one poll per slice, with a fake host supplying the
 * service processes and the clock. A request is known by its sequence number: the bridge launches
 * a service for it, gathers the output over later polls and hands back one page, download chunk or
 * error page. An empty reply means there is nothing to deliver in this slice. A finished download
 * stays cached, so requests for later offsets need no new process. Tests advance host.now to reach
 * time limits without waiting.
 */
#include "session/backend/web_service_bridge.h"
#include "session/backend/web_service_replies.h"
#include "tests/session/backend/fake_web_service.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

constexpr uint32_t kCollecting = 0;
constexpr uint32_t kSubmitted = 1;
constexpr uint32_t kReady = 2;

// The state takes the low 8 bits and the sequence number the rest: sequence 5, submitted, gives 5
// * 256 + 1 = 1281.
uint32_t statusWord(uint32_t sequence, uint32_t state)
{
    return sequence << 8 | state;
}

// The marker replaces the first three characters, so the page keeps its length as long as size is
// at least 3.
std::string page(size_t size, char fill = 'p')
{
    std::string text(size, fill);
    text.replace(0, 3, "RM1");
    return text;
}

// The service's download frame around `payload`, with its length field off by `skew`.
std::string downloadFrame(const std::string& payload, int64_t skew = 0)
{
    // The length is given because the text holds zero bytes, which would otherwise end it early.
    std::string frame("NF2\0\0\0", 6);
    // A skew of -1 on a payload of 50 bytes writes 49, a frame that contradicts itself.
    const auto length = static_cast<uint32_t>(int64_t(payload.size()) + skew);
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    // Six more bytes bring the header to 16, after which the payload begins.
    frame.append(6, '\0');
    return frame + payload;
}

struct ChunkFrame {
    uint32_t total = 0;
    uint32_t offset = 0;
    std::string bytes;
};

// A chunk has a 16-byte header: the marker, the total size at 6, the offset at 10 and the chunk's
// length at 14. Numbers are stored lowest byte first.
std::optional<ChunkFrame> parseChunk(const std::string& reply)
{
    if (reply.size() < 16 || reply.compare(0, 6, std::string("NF2\0\0\0", 6)) != 0)
        return std::nullopt;
    auto u = [&](size_t at, int n) {
        uint32_t v = 0;
        // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended into the
        // higher bits.
        for (int i = 0; i < n; ++i)
            v |= uint32_t(static_cast<uint8_t>(reply[at + i])) << (8 * i);
        return v;
    };
    ChunkFrame frame{u(6, 4), u(10, 4), reply.substr(16)};
    // The two-byte length must match the bytes that really follow, or the reply is no chunk.
    if (frame.bytes.size() != u(14, 2))
        return std::nullopt;
    return frame;
}

std::string payloadOf(size_t size)
{
    std::string bytes(size, '\0');
    // The i / 251 term breaks the 256-byte repeat of i * 7, so a piece put at the wrong offset is
    // noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct Bridge : ::testing::Test {
    FakeWebServiceHost host;
    WebServiceBridge bridge{host};
    uint32_t sequence = 5;
    const std::wstring base = L"C:\\Data";

    std::string poll(uint32_t state, std::string_view request)
    {
        return bridge.poll(statusWord(sequence, state), request, base);
    }

    // A new request: seen while collecting, then submitted and taken.
    std::string submit(std::string_view request)
    {
        ++sequence;
        // This poll shows the bridge the new sequence number, so the submitted poll after it is
        // acted on at once. Without it the request would be taken one slice later.
        EXPECT_EQ(poll(kCollecting, ""), "");
        return poll(kSubmitted, request);
    }
    std::shared_ptr<FakeServiceState> service() { return host.services.empty() ? nullptr : host.services.back(); }

    // Submits `request`, whose service writes `output` and ends with `exitCode`.
    std::string answer(std::string_view request, const std::string& output, uint32_t exitCode = 0)
    {
        EXPECT_EQ(submit(request), "");
        if (!service())
            return {};
        // Output and end are both set before the next poll, which therefore finds a finished
        // service and can answer straight away.
        service()->written = output;
        service()->ended = true;
        service()->exitCode = exitCode;
        return poll(kSubmitted, request);
    }
};

TEST_F(Bridge, ServiceOutcomesBecomeTheGuestsAnswer)
{
    const std::string goodPage = page(30000);
    struct Case {
        const char* name;
        std::string request;
        std::string output;
        uint32_t exitCode;
        std::string expected;
    };
    // The sizes sit on the limits: pages of 10 and 30000 bytes pass, while 9 and 30001 do not. The
    // oversized download is one byte above 4194304, and the 12-byte output is shorter than a frame
    // header.
    const Case cases[] = {
        {"page as it stands", "http://example.com/", goodPage, 0, goodPage},
        {"smallest page", "http://a/", page(10), 0, page(10)},
        {"exit code 1", "http://a/", page(100), 1, makeErrorPage(kFetchFailed)},
        {"nine bytes", "http://a/", page(9), 0, makeErrorPage(kFetchFailed)},
        {"died without output", "http://a/", "", 0, makeErrorPage(kFetchFailed)},
        {"frame length one too small", "!GET!0!a", downloadFrame(payloadOf(50), -1), 0,
         makeErrorPage(kInvalidDownloadLength)},
        {"frame over the download limit", "!GET!0!a", downloadFrame(payloadOf(4194305)), 0,
         makeErrorPage(kResponseTooLarge)},
        {"short output that starts like a frame", "!GET!0!a", std::string("NF2\0\0\0\0\0\0\0\0\0", 12), 0,
         makeErrorPage(kInvalidDownloadLength)},
        {"download answered by an oversized page", "!GET!0!a", page(30001), 0, makeErrorPage(kResponseTooLarge)},
        {"download answered by a page", "!GET!0!a", page(500), 0, page(500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = answer(c.request, c.output, c.exitCode);
        EXPECT_EQ(reply.size(), c.expected.size());
        // Compared as a bool so that a mismatch does not print pages of 30000 bytes; the size
        // check before it gives the first hint.
        EXPECT_TRUE(reply == c.expected);
        ASSERT_NE(service(), nullptr);
        EXPECT_EQ(service()->request, c.request);
        EXPECT_FALSE(service()->alive);
        EXPECT_EQ(host.lastBaseFolder, base);
    }
}

TEST_F(Bridge, PageIsCollectedOverSeveralSlicesAndServedOnce)
{
    EXPECT_EQ(poll(kSubmitted, "http://a/"), "") << "taken one slice after it is first seen";
    EXPECT_EQ(host.services.size(), 0u);
    EXPECT_EQ(poll(kSubmitted, "http://a/"), "");
    ASSERT_EQ(host.services.size(), 1u);
    const std::string full = page(20000, 'x');
    // 20000 bytes arrive as three pieces of 6000 and one of 2000. None of them may be answered
    // yet, since only the end of the service completes the page.
    for (size_t at = 0; at < full.size(); at += 6000) {
        service()->written += full.substr(at, 6000);
        EXPECT_EQ(poll(kSubmitted, "http://a/"), "");
    }
    service()->ended = true;
    EXPECT_TRUE(poll(kSubmitted, "http://a/") == full);
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_EQ(poll(kSubmitted, "http://a/"), "") << "the same request is not served twice";
    EXPECT_EQ(poll(kReady, "http://a/"), "");
    EXPECT_EQ(host.services.size(), 1u);
}

TEST_F(Bridge, LastBytesWrittenAsTheServiceEndsAreKept)
{
    EXPECT_EQ(submit("http://a/"), "");
    const std::string full = page(4000, 'y');
    service()->written = full.substr(0, 1000);
    // These bytes turn up only when the bridge asks whether the process has ended. It must
    // therefore read once more after seeing the end, or the last 3000 bytes would be lost.
    service()->lastWordsOnExitCheck = full.substr(1000);
    service()->endsOnExitCheck = true;
    std::string reply;
    for (int slice = 0; slice < 3 && reply.empty(); ++slice)
        reply = poll(kSubmitted, "http://a/");
    EXPECT_EQ(reply.size(), full.size());
    EXPECT_TRUE(reply == full);
}

// An ending process closes its pipe before it shows as ended: the page it wrote is
// delivered once it has ended, and the deadline still holds while it has not.
TEST_F(Bridge, BrokenPipeBeforeTheProcessEndsWaitsForTheEnd)
{
    EXPECT_EQ(submit("http://a/"), "");
    const std::string full = page(5000, 'b');
    service()->written = full;
    EXPECT_EQ(poll(kSubmitted, "http://a/"), "");
    service()->pipeBroken = true;
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_EQ(poll(kSubmitted, "http://a/"), "") << "no answer before the process has ended";
    EXPECT_TRUE(service()->alive);
    service()->ended = true;
    EXPECT_TRUE(poll(kSubmitted, "http://a/") == full);

    EXPECT_EQ(submit("http://b/"), "");
    service()->written = page(100);
    EXPECT_EQ(poll(kSubmitted, "http://b/"), "");
    service()->pipeBroken = true;
    // The pipe is broken but the process never ends, so only the time limit can finish this
    // request.
    host.now += WebServiceBridge::kServiceTimeLimitMs + 1;
    EXPECT_EQ(poll(kSubmitted, "http://b/"), makeErrorPage(kRequestTimedOut));
    EXPECT_FALSE(service()->alive);
}

TEST_F(Bridge, PageOverTheLimitEndsTheServiceAtOnce)
{
    EXPECT_EQ(submit("http://a/"), "");
    // Exactly at the limit the service may go on; the single byte added below is refused without
    // waiting for the process to end.
    service()->written = page(30000);
    EXPECT_EQ(poll(kSubmitted, "http://a/"), "");
    service()->written += "z";
    EXPECT_EQ(poll(kSubmitted, "http://a/"), makeErrorPage(kResponseTooLarge));
    EXPECT_FALSE(service()->alive);
    EXPECT_EQ(poll(kSubmitted, "http://a/"), "");
    EXPECT_EQ(host.services.size(), 1u);
}

TEST_F(Bridge, ServicePastItsDeadlineIsEnded)
{
    EXPECT_EQ(submit("http://slow/"), "");
    service()->written = "partial";
    // The limit itself is still allowed; one millisecond more is too late.
    host.now += WebServiceBridge::kServiceTimeLimitMs;
    EXPECT_EQ(poll(kSubmitted, "http://slow/"), "") << "at the deadline it may still finish";
    host.now += 1;
    EXPECT_EQ(poll(kSubmitted, "http://slow/"), makeErrorPage(kRequestTimedOut));
    EXPECT_FALSE(service()->alive);
}

TEST_F(Bridge, ServiceThatCouldNotStartOrWasNotAsked)
{
    host.launchSucceeds = false;
    EXPECT_EQ(submit("http://a/"), makeErrorPage(kServiceCouldNotStart));
    // The error page is delivered once, and the failed request is not launched again.
    EXPECT_EQ(poll(kSubmitted, "http://a/"), "");
    host.launchSucceeds = true;
    // A request may have at most 1023 characters. One of 1024 is refused before any launch, even
    // though launching would work now.
    EXPECT_EQ(submit(std::string(1024, 'a')), makeErrorPage(kServiceCouldNotStart));
    EXPECT_TRUE(host.services.empty());
    EXPECT_EQ(answer(std::string(1023, 'a'), page(10)), page(10));
}

TEST_F(Bridge, NewRequestWhileOneRunsEndsTheOldService)
{
    EXPECT_EQ(submit("http://first/"), "");
    auto first = service();
    // The new sequence number alone ends the old service, already while the guest is still
    // collecting the next request.
    ++sequence;
    EXPECT_EQ(poll(kCollecting, ""), "");
    EXPECT_FALSE(first->alive);
    EXPECT_EQ(poll(kSubmitted, "http://second/"), "");
    ASSERT_EQ(host.services.size(), 2u);
    EXPECT_EQ(service()->request, "http://second/");

    // A request replaced without the guest going back to collecting.
    ++sequence;
    // This poll sees the new number and ends the second service; the third one is launched by the
    // poll after it.
    EXPECT_EQ(poll(kSubmitted, "http://third/"), "");
    EXPECT_FALSE(host.services[1]->alive);
    EXPECT_EQ(poll(kSubmitted, "http://third/"), "");
    EXPECT_EQ(service()->request, "http://third/");
}

TEST_F(Bridge, DownloadIsServedInChunksFromTheCache)
{
    const std::string payload = payloadOf(100000);
    const auto first = parseChunk(answer("!GET!0!a", downloadFrame(payload)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->total, 100000u);
    EXPECT_EQ(first->offset, 0u);
    // A chunk carries at most 24000 bytes, so 100000 bytes take five: four full ones and a last
    // one of 4000.
    EXPECT_EQ(first->bytes, payload.substr(0, 24000));

    std::string reassembled = first->bytes;
    while (reassembled.size() < payload.size()) {
        host.now += WebServiceBridge::kDownloadLifetimeMs;  // every chunk extends the cache's life
        const auto chunk = parseChunk(submit("!GET!" + std::to_string(reassembled.size()) + "!a"));
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->offset, reassembled.size());
        reassembled += chunk->bytes;
    }
    EXPECT_EQ(reassembled, payload);
    // An offset equal to the total is valid and gives an empty chunk, while one byte further is an
    // error.
    const auto end = parseChunk(submit("!GET!100000!a"));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->bytes, "");
    EXPECT_EQ(submit("!GET!100001!a"), makeErrorPage(kDownloadOffsetOutOfRange));
    EXPECT_EQ(host.services.size(), 1u) << "later chunks start no process";
}

TEST_F(Bridge, DownloadCacheRefusals)
{
    const std::string payload = payloadOf(30000);
    ASSERT_TRUE(parseChunk(answer("!GET!0!a", downloadFrame(payload))));
    // The cache belongs to one address, so the same offset for another address finds nothing.
    EXPECT_EQ(submit("!GET!24000!b"), makeErrorPage(kDownloadExpired));
    host.now += WebServiceBridge::kDownloadLifetimeMs + 1;
    EXPECT_EQ(submit("!GET!24000!a"), makeErrorPage(kDownloadExpired));

    // Offset 0 starts a new service and fills the cache again for the next refusal.
    ASSERT_TRUE(parseChunk(answer("!GET!0!a", downloadFrame(payload))));
    EXPECT_EQ(answer("http://other/", page(20)), page(20));
    EXPECT_EQ(submit("!GET!24000!a"), makeErrorPage(kDownloadExpired)) << "another request drops the cache";

    ASSERT_TRUE(parseChunk(answer("!GET!0!a", downloadFrame(payload))));
    bridge.end();
    EXPECT_EQ(submit("!GET!24000!a"), makeErrorPage(kDownloadExpired)) << "end drops the cache";
}

TEST_F(Bridge, MalformedDownloadRequests)
{
    // The offset must be a plain decimal number that fits 32 bits and ends with an exclamation
    // mark. 4294967296 is one too large, and none of these requests may start a service.
    for (const char* request : {"!GET!", "!GET!12", "!GET!1x!a", "!GET!!a", "!GET!-1!a", "!GET!4294967296!a"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(submit(request), makeErrorPage(kInvalidDownloadOffset));
    }
    EXPECT_TRUE(host.services.empty());
    EXPECT_EQ(submit("!GET!4294967295!"), makeErrorPage(kDownloadExpired)) << "the largest offset parses";
}

TEST(WebServiceReplies, ErrorPageLayout)
{
    // The explicit length of 21 keeps the zero bytes inside the text and the three at its end.
    const std::string expected("RM1\0\1\0\0Roamer\0Oops\0\0\0", 21);
    EXPECT_EQ(makeErrorPage("Oops"), expected);
}

}  // namespace
