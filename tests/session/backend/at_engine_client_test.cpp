// The engine client over a fake engine process: start, the first response, requests,
// a broken stream ending the engine, and stop with its grace period.
#include "session/backend/at_engine_client.h"
#include "session/backend/machine_backend.h"
#include "tests/session/backend/backend_fakes.h"
#include "tests/session/backend/fake_engine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The byte value rarely matters to a test; what counts is the length. Two neighbouring bytes of
// the default 0x11 read as the non-zero 16-bit sample 0x1111.
std::vector<uint8_t> filled(size_t n, uint8_t value = 0x11)
{
    return std::vector<uint8_t>(n, value);
}

// A response with a 2 x 1 picture, a text screen and audio.
ResponseBuilder fullResponse()
{
    // The block sizes must agree with the header: 2 x 1 pixels of four bytes take 8 bytes, and
    // 1600 audio bytes are 800 samples of 16 bits. Changing one without the other turns this into
    // a broken response.
    ResponseBuilder r;
    r.width = 2;
    r.height = 1;
    // Two 32-bit pixels with the low byte first, so the client hands them out as the values 1 and
    // 2.
    r.pixels = {1, 0, 0, 0, 2, 0, 0, 0};
    r.text = {'C', ':', '\\', '>'};
    r.audio = filled(1600);
    return r;
}

// The four-byte payload of a slice of 800 samples, the same number as the audio in fullResponse().
// Callers pass the length 4 themselves; the Key request further down borrows just its first byte.
const std::vector<uint8_t> kSlice = encodeU32Payload(800);

// The client is built on a reference to the starter, so starter has to stay declared before it:
// members are constructed in order of declaration and destroyed in reverse. Tests that loop over
// cases build their own starter and client for each case and share just the error string.
struct Client : ::testing::Test {
    FakeStarter starter;
    PipedAtEngineClient client{starter};
    std::string error;

    // Brings the fixture's client to a running engine with a picture, text and 800 samples held.
    // Each response is queued before the call that reads it, because the fake stream has nobody
    // else to answer while the client waits.
    void startWithFullState()
    {
        starter.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(client.start(ProcessorModel::Cpu80386, L"C:\\Oxbrin\\assets", error)) << error;
        starter.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(client.request(AtEngineOp::RunSlice, kSlice.data(), 4, error)) << error;
        ASSERT_EQ(client.pixels().size(), 2u);
        ASSERT_EQ(client.audio().size(), 800u);
        // Drops the bytes of the slice request, so that a test which looks at written sees just
        // what was sent after this point.
        starter.stream->written.clear();
    }
    // Checks through the accessors that the fixture's client holds no response: a zeroed header
    // and empty blocks.
    void expectForgotten()
    {
        EXPECT_EQ(client.header().magic, 0u);
        EXPECT_EQ(client.header().screenWidth, 0u);
        EXPECT_TRUE(client.pixels().empty());
        EXPECT_TRUE(client.audio().empty());
        EXPECT_TRUE(client.textScreen().empty());
        EXPECT_TRUE(client.webRequest().empty());
    }
};

// The 80286 runs as a script under node.exe and gets its model as an argument, while the 80486 has
// a program of its own that takes just the assets folder. In both, the engine folder is the
// sibling of the assets folder, and paths are quoted so that one with spaces stays a single
// argument.
TEST_F(Client, StartsTheProfilesProgramAndKeepsTheFirstResponse)
{
    struct Case {
        ProcessorModel model;
        const wchar_t* commandLine;
    };
    const Case cases[] = {
        {ProcessorModel::Cpu80286,
         L"\"C:\\Oxbrin\\engine\\node.exe\" --no-warnings \"C:\\Oxbrin\\engine\\engine.mjs\" 80286 "
         L"\"C:\\Oxbrin\\assets\""},
        {ProcessorModel::Cpu80486, L"\"C:\\Oxbrin\\engine\\Oxbrin486.exe\" \"C:\\Oxbrin\\assets\""},
    };
    for (const Case& c : cases) {
        FakeStarter fresh;
        PipedAtEngineClient engine(fresh);
        // Queued before start() because start() itself reads the first response and does not
        // return success without it.
        fresh.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(engine.start(c.model, L"C:\\Oxbrin\\assets", error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(fresh.command.commandLine, c.commandLine);
        EXPECT_EQ(fresh.command.engineFolder, L"C:\\Oxbrin\\engine");
        EXPECT_TRUE(fresh.stream->written.empty()) << "the first response comes unasked";
        EXPECT_EQ(engine.textScreen(), "C:\\>");
        EXPECT_EQ(engine.pixels(), (std::vector<uint32_t>{1, 2}));
    }
}

// Each case fails start() at a different point, and the table tells how far the clean-up has to
// go: nothing was started, a refusing engine is asked to quit, a dead one is just dropped, and a
// silent one that outlives its input is terminated.
TEST_F(Client, FailedStartsLeaveNothingRunning)
{
    struct Case {
        const char* name;
        std::function<void(FakeStarter&)> arrange;
        const char* message;
        // True when the bytes written are exactly one Quit request without payload.
        bool quitSent;
        bool terminated;
    };
    const Case cases[] = {
        {"no engine folder", [](FakeStarter& s) { s.failure = kEngineCouldNotStartMessage; },
         kEngineCouldNotStartMessage, false, false},
        {"first response refused",
         [](FakeStarter& s) {
             ResponseBuilder refused;
             // A refusal is still a complete response, so the stream stays in step and Quit can be
             // sent and answered. That is why this case queues a second response.
             refused.ok = 0;
             s.stream->arrive(refused.bytes());
             s.stream->arrive(ResponseBuilder{}.bytes());  // the answer to Quit
         },
         kEngineRefusedMessage, true, false},
        {"engine ends before answering", [](FakeStarter& s) { s.stream->endAt(2); }, kEngineNotRespondingMessage, false,
         false},
        {"engine never answers and ignores the end of its input",
         [](FakeStarter& s) { s.exitAfterInputCloseMs.reset(); }, kEngineNotRespondingMessage, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStarter fresh;
        PipedAtEngineClient engine(fresh);
        c.arrange(fresh);
        EXPECT_FALSE(engine.start(ProcessorModel::Cpu80386, L"assets", error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(engine.engineRunning());
        // Compares the whole of written, so a Quit with anything before or after it would not
        // count.
        const bool quit = fresh.stream->written == encodeRequestHeader(AtEngineOp::Quit, 0);
        EXPECT_EQ(quit, c.quitSent);
        EXPECT_EQ(fresh.record->terminated, c.terminated);
        // With no engine folder the starter makes no connection, so there is none to destroy. The
        // std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ(fresh.record->destroyed, std::string(c.message) != kEngineCouldNotStartMessage);
        // In the refused case this also shows that the answer to Quit was read.
        EXPECT_EQ(fresh.stream->pendingBytes(), 0u);
        EXPECT_FALSE(engine.request(AtEngineOp::Reset, nullptr, 0, error));
        EXPECT_EQ(error, kEngineNotRunningMessage);
    }
}

// Anything that leaves the stream out of step ends the engine: the next request is
// not sent, and nothing of the old responses is handed out.
TEST_F(Client, BrokenResponsesEndTheEngine)
{
    struct Case {
        const char* name;
        // Runs after a good start, so what it breaks is the answer to the first request.
        std::function<void(FakeEngineStream&)> answer;
        const char* message;
    };
    // Makes an answer from a changed header and 64 filler bytes, without the blocks the header
    // announces. A client that believed a wrong length would wait for the rest and report an
    // engine that does not respond, so the expected message also proves that the lengths are
    // checked first. The change is captured by value because the returned function outlives this
    // call.
    auto header = [](std::function<void(ResponseBuilder&)> change) {
        return [change](FakeEngineStream& s) {
            ResponseBuilder r;
            change(r);
            s.arrive(r.header());
            s.arrive(filled(64));
        };
    };
    const Case cases[] = {
        {"truncated header",
         [](FakeEngineStream& s) {
             std::vector<uint8_t> h = ResponseBuilder{}.header();
             // Thirty bytes are less than a header, and the engine ends one millisecond later, so
             // the rest cannot come.
             h.resize(30);
             s.arrive(h);
             s.endAt(s.nowMs() + 1);
         },
         kEngineNotRespondingMessage},
        {"bad magic", header([](ResponseBuilder& r) { r.magic = 0x4E45584E; }), kEngineInvalidResponseMessage},
        {"pixel length over its limit", header([](ResponseBuilder& r) {
             r.width = 640;
             r.height = 481;
             // 2560 bytes are one row of 640 pixels at four bytes each, so the length passes the
             // limit by a single row.
             r.pixelBytes = kAtEngineMaxPixelBytes + 2560;
         }),
         kEngineInvalidResponseMessage},
        {"audio length over its limit", header([](ResponseBuilder& r) { r.audioBytes = kAtEngineMaxAudioBytes + 2; }),
         kEngineInvalidResponseMessage},
        {"text length over its limit", header([](ResponseBuilder& r) { r.textBytes = kAtEngineMaxTextBytes + 1; }),
         kEngineInvalidResponseMessage},
        {"web request length over its limit",
         header([](ResponseBuilder& r) { r.webBytes = kAtEngineMaxWebRequestBytes + 1; }),
         kEngineInvalidResponseMessage},
        {"pixel block that disagrees with width x height", header([](ResponseBuilder& r) {
             r.width = 320;
             r.height = 200;
             // 254,720 bytes for a picture that needs 320 x 200 x 4 = 256,000: one row short.
             r.pixelBytes = 320 * 199 * 4;
         }),
         kEngineInvalidResponseMessage},
        {"no header within the deadline", [](FakeEngineStream&) {}, kEngineNotRespondingMessage},
        {"a block that never comes",
         [](FakeEngineStream& s) {
             ResponseBuilder r = fullResponse();
             std::vector<uint8_t> bytes = r.bytes();
             // Keeps the 68 header bytes, the 8 pixel bytes and 100 of the 1604 that follow. The
             // stream stays open, so it is the deadline that ends the wait.
             bytes.resize(68 + 8 + 100);
             s.arrive(bytes);
         },
         kEngineNotRespondingMessage},
        {"process death mid-response",
         [](FakeEngineStream& s) {
             std::vector<uint8_t> bytes = fullResponse().bytes();
             // Cuts the response four bytes after the header, halfway through the 8 bytes of
             // pixels, before the engine ends.
             bytes.resize(68 + 4);
             s.arrive(bytes);
             s.endAt(s.nowMs() + 3);
         },
         kEngineNotRespondingMessage},
        {"closed output pipe", [](FakeEngineStream& s) { s.failReads(); }, kEngineOutputClosedMessage},
        {"closed input pipe", [](FakeEngineStream& s) { s.failWritesAfter(0); }, kEngineInputClosedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStarter fresh;
        PipedAtEngineClient engine(fresh);
        // A good first response, so that start() succeeds and the failure below belongs to the
        // request.
        fresh.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(engine.start(ProcessorModel::Cpu80386, L"assets", error)) << error;
        // The times in the answers count from nowMs(), so they have to be worked out here, after
        // start() may have moved the fake clock.
        c.answer(*fresh.stream);
        EXPECT_FALSE(engine.request(AtEngineOp::RunSlice, kSlice.data(), 4, error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(engine.engineRunning());
        EXPECT_TRUE(fresh.record->inputClosed) << "a live engine may still save its images";
        EXPECT_TRUE(fresh.record->destroyed);
        EXPECT_EQ(engine.header().magic, 0u);
        EXPECT_TRUE(engine.pixels().empty());
        EXPECT_TRUE(engine.audio().empty());
        EXPECT_TRUE(engine.textScreen().empty());

        // Compared by size and not with empty, since the slice request may already have been
        // written before its answer turned out broken.
        const size_t written = fresh.stream->written.size();
        EXPECT_FALSE(engine.request(AtEngineOp::Key, kSlice.data(), 1, error));
        EXPECT_EQ(error, kEngineNotRunningMessage);
        EXPECT_EQ(fresh.stream->written.size(), written) << "nothing is sent to an abandoned engine";
    }
}

// A refusal is a well-formed answer with ok at 0. It fails the request but leaves the stream in
// step, so unlike the broken responses above it must not cost the engine or the picture.
TEST_F(Client, RefusedRequestKeepsTheEngine)
{
    startWithFullState();
    ResponseBuilder refused;
    refused.ok = 0;
    starter.stream->arrive(refused.bytes());
    // The temporary payload lives until the end of the full expression, which covers the whole
    // request.
    EXPECT_FALSE(client.request(AtEngineOp::Flush, encodeU32Payload(0).data(), 4, error));
    EXPECT_EQ(error, kEngineRefusedMessage);
    EXPECT_TRUE(client.engineRunning());
    EXPECT_EQ(client.pixels().size(), 2u) << "a refusal without pixels keeps the picture";

    // An empty but successful answer, which shows that the stream is still usable after the
    // refusal.
    starter.stream->arrive(ResponseBuilder{}.bytes());
    EXPECT_TRUE(client.request(AtEngineOp::Reset, nullptr, 0, error));
    EXPECT_TRUE(error.empty()) << "each request begins with an empty error";
}

TEST_F(Client, ASliceAsksForAtMost4800Samples)
{
    startWithFullState();
    // The sizes lie below, at, just over and far over 4800. The first two must go out unchanged,
    // and 4801 and 96000 must both be cut to the limit.
    for (uint32_t asked : {800u, 4800u, 4801u, 96000u}) {
        starter.stream->written.clear();
        starter.stream->arrive(ResponseBuilder{}.bytes());
        const std::vector<uint8_t> payload = encodeU32Payload(asked);
        ASSERT_TRUE(client.request(AtEngineOp::RunSlice, payload.data(), 4, error)) << error;
        // A request is its header, here with a payload length of 4, followed directly by the
        // payload.
        std::vector<uint8_t> expected = encodeRequestHeader(AtEngineOp::RunSlice, 4);
        const std::vector<uint8_t> sent = encodeU32Payload(std::min(asked, kAtEngineMaxSliceSamples));
        expected.insert(expected.end(), sent.begin(), sent.end());
        EXPECT_EQ(starter.stream->written, expected) << asked;
    }
}

// A save the engine could not make is reported once, whichever way it is told: a
// flagged response, a refused Quit, or an engine that ends with a failure.
TEST_F(Client, FailedDiskSavesAreReportedOnce)
{
    struct Case {
        const char* name;
        // The save flag is an extra bit beside the 1 for success: a flagged slice still succeeds,
        // and its failure is seen through takeDiskSaveFailure() alone.
        uint32_t sliceOk;   // the answer to a slice
        uint32_t quitOk;    // the answer to Quit; nothing arrives for 0xFF
        uint32_t exitCode;  // when the engine ends
        bool failed;
    };
    const Case cases[] = {
        {"all saved", 1, 1, 0, false},
        {"a save on its own failed", 1 | kAtEngineOkDiskSaveFailed, 1, 0, true},
        {"Quit refused", 1, 0, 1, true},
        {"Quit answered, then a failed exit", 1, 1, 1, true},
        {"no answer to Quit, the engine exits cleanly at the end of its input", 1, 0xFF, 0, false},
        {"no answer to Quit, the engine exits with a failure", 1, 0xFF, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStarter fresh;
        PipedAtEngineClient engine(fresh, 50);
        fresh.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(engine.start(ProcessorModel::Cpu80386, L"assets", error)) << error;
        // Set after start() and before stop(), which is where the exit code comes to matter.
        fresh.record->exitCode = c.exitCode;
        ResponseBuilder slice;
        slice.ok = c.sliceOk;
        fresh.stream->arrive(slice.bytes());
        ASSERT_TRUE(engine.request(AtEngineOp::RunSlice, kSlice.data(), 4, error)) << error;
        // Taken before stop(), so that a failure told by the slice is kept apart from one found
        // while stopping. Taking it clears it, as the next line checks.
        const bool failedWhileRunning = engine.takeDiskSaveFailure();
        EXPECT_FALSE(engine.takeDiskSaveFailure()) << "reported once";
        // For 0xFF no answer is queued, and stop() has to judge the save by the exit code.
        if (c.quitOk != 0xFF) {
            ResponseBuilder quit;
            quit.ok = c.quitOk;
            fresh.stream->arrive(quit.bytes());
        }
        engine.stop(error);
        // When the slice has already told of the failure, the || skips the second take. The line
        // after it then checks that stop() added no report of its own for the same failure.
        EXPECT_EQ(failedWhileRunning || engine.takeDiskSaveFailure(), c.failed);
        EXPECT_FALSE(engine.takeDiskSaveFailure());
        EXPECT_FALSE(fresh.record->terminated);
    }
}

// Stopping has three steps: send Quit, close the engine's input and wait for the exit, and
// terminate once the grace period is over. The cases differ in when the engine exits after its
// input closes; with nullopt it does not, so that case alone expects termination.
TEST_F(Client, StopQuitsThenWaitsThenTerminates)
{
    struct Case {
        const char* name;
        std::optional<uint64_t> exitAfterInputCloseMs;
        bool terminated;
    };
    const Case cases[] = {
        {"exits when its input ends", 10, false},
        {"exits within the grace period", kAtEngineExitGraceMs - 10, false},
        {"never exits", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStarter fresh;
        fresh.exitAfterInputCloseMs = c.exitAfterInputCloseMs;
        PipedAtEngineClient engine(fresh);
        fresh.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(engine.start(ProcessorModel::Cpu80386, L"assets", error)) << error;
        fresh.stream->arrive(ResponseBuilder{}.bytes());
        // A large response the engine is still writing when it sees the end of its input.
        fresh.stream->arrive(filled(200000), 1);
        const uint64_t stopAt = fresh.stream->nowMs();
        engine.stop(error);
        EXPECT_TRUE(error.empty()) << error;
        // start() writes nothing, so Quit is the whole of what was sent.
        EXPECT_EQ(fresh.stream->written, encodeRequestHeader(AtEngineOp::Quit, 0));
        EXPECT_TRUE(fresh.record->inputClosed);
        EXPECT_EQ(fresh.record->terminated, c.terminated);
        EXPECT_TRUE(fresh.record->destroyed);
        // Measured on the fake stream's clock, so the test does not wait for real. The bound holds
        // for the engine that has to be terminated too, with one millisecond to spare.
        EXPECT_LE(fresh.stream->nowMs() - stopAt, kAtEngineExitGraceMs + 1);
        EXPECT_EQ(fresh.stream->pendingBytes(), 0u) << "what the engine still wrote was drained";
        expectForgotten();
        EXPECT_FALSE(engine.request(AtEngineOp::Reset, nullptr, 0, error));
        EXPECT_EQ(error, kEngineNotRunningMessage);
    }
}

TEST_F(Client, StopSendsNothingToAnEngineThatHasEnded)
{
    startWithFullState();
    // Ends the engine at the current moment, so stop() already finds it gone and has nobody to
    // send Quit to.
    starter.stream->endAt(starter.stream->nowMs());
    client.stop(error);
    EXPECT_TRUE(starter.stream->written.empty());
    EXPECT_FALSE(starter.record->terminated);
    EXPECT_TRUE(starter.record->destroyed);
    expectForgotten();
}

// An engine that ended on its own before stop() is asked nothing; it is reported as a
// failed save when it exited with a failure or its last response held unsaved writes.
TEST_F(Client, StopReportsWritesLostByAnEngineThatHadEnded)
{
    struct Case {
        const char* name;
        uint32_t exitCode;
        // One bit for each drive: bit 0 is A: and bit 2 is C:, so 0b100 means unsaved writes on C:
        // alone.
        uint32_t dirtyDrives;
        bool failed;
    };
    const Case cases[] = {
        {"clean exit, all saved", 0, 0, false},
        {"exit code 1", 1, 0, true},
        {"clean exit with C: unsaved", 0, 0b100, true},
        {"exit code 1 with A: unsaved", 1, 0b001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStarter fresh;
        PipedAtEngineClient engine(fresh);
        fresh.stream->arrive(fullResponse().bytes());
        ASSERT_TRUE(engine.start(ProcessorModel::Cpu80386, L"assets", error)) << error;
        ResponseBuilder slice;
        slice.dirtyDrives = c.dirtyDrives;
        fresh.stream->arrive(slice.bytes());
        ASSERT_TRUE(engine.request(AtEngineOp::RunSlice, kSlice.data(), 4, error)) << error;
        // Removes the slice request, so that an empty written after stop() means no Quit.
        fresh.stream->written.clear();
        // The exit code is in place before the engine ends, so stop() finds both together.
        fresh.record->exitCode = c.exitCode;
        fresh.stream->endAt(fresh.stream->nowMs());
        engine.stop(error);
        EXPECT_TRUE(fresh.stream->written.empty()) << "no Quit to an engine that has ended";
        EXPECT_EQ(engine.takeDiskSaveFailure(), c.failed);
        EXPECT_FALSE(engine.takeDiskSaveFailure()) << "reported once";
        EXPECT_FALSE(fresh.record->terminated);
        EXPECT_TRUE(fresh.record->destroyed);
    }
}

// Through the facade: a broken slice is silent, hands out no picture or text, and the
// next slice reports that the engine is not running.
TEST_F(Client, FacadeAfterABrokenSlice)
{
    sessiontest::FakeMachine machine;
    sessiontest::CountingWebBridge web;
    // Wraps the fixture's client as a machine, so responses queued on starter.stream answer what
    // the back end asks. One response is queued for the start and one for each slice that reaches
    // the engine.
    std::unique_ptr<Machine> engine = makeEngineMachine(client);
    MachineBackend backend(machine, *engine, web);
    starter.stream->arrive(fullResponse().bytes());
    ASSERT_TRUE(backend.configure(ProcessorModel::Cpu80386, L"assets"));
    ASSERT_TRUE(backend.start({}, {}));
    starter.stream->arrive(fullResponse().bytes());
    // Filled with a non-zero value, so that the zeros counted after the broken slice must have
    // been written by the back end.
    std::vector<int16_t> samples(800, 5);
    backend.runSlice(samples.data(), 800);
    ASSERT_TRUE(backend.lastError().empty()) << backend.lastError();
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_NE(backend.frameBuffer(&width, &height), nullptr);

    ResponseBuilder liar = fullResponse();
    liar.pixelBytes = 12;  // three pixels for a 2 x 1 picture
    starter.stream->arrive(liar.bytes());
    backend.runSlice(samples.data(), 800);
    EXPECT_EQ(backend.lastError(), kEngineInvalidResponseMessage);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 800);
    EXPECT_EQ(backend.frameBuffer(&width, &height), nullptr);
    EXPECT_EQ(width, 0u);
    // Seven letters and a terminator. The empty string expected below proves that the copy writes
    // a terminator even with no text to give.
    char text[8] = "xxxxxxx";
    backend.copyTextScreen(text, sizeof text);
    EXPECT_STREQ(text, "");

    // No response is queued for this slice. Had the request been sent, the message would be that
    // of an engine that does not respond.
    backend.runSlice(samples.data(), 800);
    EXPECT_EQ(backend.lastError(), kEngineNotRunningMessage);
    backend.stop();
    EXPECT_FALSE(backend.running());
}

}  // namespace
