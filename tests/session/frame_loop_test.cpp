/*
 * Drives a FrameLoop by hand on the test's own thread, with fakes for the machine, the engine, the
 * sound device and the clock. Time moves only when a test moves the clock, and a frame runs only
 * when a test calls pass(). A test starts the loop, hands it commands through runCommand(), and
 * then compares status(), the calls the fake machine recorded and the text added to session.log.
 * startUp() has to come before commands and passes. The table tests build new fakes for each row,
 * so that nothing carries over between rows.
 */
#include "session/frame_loop.h"
#include "session/session_files.h"
#include "tests/session/backend/fake_engine_process.h"
#include "tests/session/session_fakes.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// Fills the plain fields only. A Media command also needs a promise in its result, which the
// caller adds.
SessionCommand command(SessionCommandType type, int32_t value, int32_t dx = 0, int32_t dy = 0)
{
    SessionCommand c;
    c.type = type;
    c.value = value;
    c.mouseDx = dx;
    c.mouseDy = dy;
    return c;
}

// The loop is declared last and so destroyed first, while the folders, the fakes and the clock it
// was given still exist.
struct LoopRig {
    SessionFolders folders;
    FakeRig rig;
    FakeClock clock;
    std::unique_ptr<FrameLoop> loop;

    void start(bool selfTest = false)
    {
        loop = std::make_unique<FrameLoop>(folders.assetsText(), folders.dataText(), selfTest, rig.services(&clock));
        loop->startUp();
        // Reading the calls also empties the record. Dropping those of the start-up leaves each
        // test with only the calls it caused itself.
        rig.machine.calls();
    }
    // Zero or less means that a frame is due now; a late loop gives a negative value.
    int64_t dueInNs() { return loop->waitDeadlineNs() - clock.nowNs(); }
    // Passes while the next frame is due at once, as the machine thread runs them back to back.
    int catchUpFrames()
    {
        uint64_t before = loop->status().framesRun;
        // The limit of 100 passes ends the test if the deadline never moves on. The result is
        // taken from framesRun because a pass need not run a frame.
        for (int pass = 0; pass < 100 && dueInNs() <= 0; ++pass)
            loop->pass();
        return static_cast<int>(loop->status().framesRun - before);
    }
};

struct Loop : ::testing::Test, LoopRig {};

TEST(LoopTable, CommandTable)
{
    struct Case {
        const char* name;
        bool pausedBefore;
        SessionCommandType type;
        int32_t value;
        std::vector<std::string> calls;
        uint64_t keys;
        bool pausedAfter;
        bool silenced;        // the open device was reset
        std::string logLine;  // appended to session.log, empty for none
    };
    // Every row's command carries the movement 3, -2, so the mouse row expects "mouse 3 -2 1" with
    // its value last. While paused, a key still reaches the machine but mouse movement is dropped.
    // Reset and a processor command end a pause, even when the processor stays the same.
    const Case cases[] = {
        {"key", false, SessionCommandType::Key, 0x1E, {"key 1e"}, 1, false, false, ""},
        {"key while paused", true, SessionCommandType::Key, 0x9E, {"key 9e"}, 1, true, false, ""},
        {"mouse", false, SessionCommandType::Mouse, 1, {"mouse 3 -2 1"}, 0, false, false, ""},
        {"mouse while paused", true, SessionCommandType::Mouse, 1, {}, 0, true, false, ""},
        {"release buttons", true, SessionCommandType::ReleaseMouseButtons, 0, {"release"}, 0, true, false, ""},
        {"pause", false, SessionCommandType::Pause, 1, {}, 0, true, true, "{\"event\":\"pause\",\"value\":1}"},
        {"resume", true, SessionCommandType::Pause, 0, {}, 0, false, true, "{\"event\":\"pause\",\"value\":0}"},
        {"reset", true, SessionCommandType::Reset, 0, {"reset"}, 0, false, true, "{\"event\":\"reset\"}"},
        {"same processor",
         true,
         SessionCommandType::SetProcessor,
         processorModelNumber(ProcessorModel::Cpu8088),
         {},
         0,
         false,
         true,
         "{\"event\":\"cpu\",\"model\":8088}"},
        {"mute", false, SessionCommandType::Mute, 1, {}, 0, false, true, ""},
        {"volume", false, SessionCommandType::SetVolume, 55, {}, 0, false, false, ""},
        {"reopen audio", true, SessionCommandType::ReopenAudio, 0, {}, 0, true, true, "{\"event\":\"audio-reopen\"}"},
        {"media", true, SessionCommandType::Media, 0, {}, 0, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_unique<LoopRig>();
        r->start();
        if (c.pausedBefore) {
            SessionCommand pause = command(SessionCommandType::Pause, 1);
            r->loop->runCommand(pause);
        }
        // These are read after the optional pause, whose own log line and device reset would
        // otherwise be counted against the row.
        std::string logBefore = r->folders.sessionLog();
        int resetsBefore = r->rig.wave.resets;
        int opensBefore = r->rig.wave.opens;
        SessionCommand cmd = command(c.type, c.value, 3, -2);
        std::future<MediaResult> future;
        if (c.type == SessionCommandType::Media) {
            cmd.media.kind = MediaRequestKind::FlushDrives;
            cmd.result = std::make_shared<std::promise<MediaResult>>();
            future = cmd.result->get_future();
        }
        r->loop->runCommand(cmd);

        EXPECT_EQ(r->rig.machine.calls(), c.calls);
        EXPECT_EQ(r->loop->status().keysDelivered, c.keys);
        EXPECT_EQ(r->loop->status().paused, c.pausedAfter);
        EXPECT_EQ(r->rig.wave.resets - resetsBefore, c.silenced ? 1 : 0);
        std::string added = r->folders.sessionLog().substr(logBefore.size());
        // The added text is compared whole, so a row without a log line also proves that nothing
        // was written.
        EXPECT_EQ(added, c.logLine.empty() ? "" : c.logLine + lineEnd());
        switch (c.type) {
        case SessionCommandType::Mute:
            EXPECT_TRUE(r->loop->status().muted);
            break;
        case SessionCommandType::SetVolume:
            EXPECT_EQ(r->loop->status().volume, 55u);
            break;
        case SessionCommandType::ReopenAudio:
            EXPECT_EQ(r->rig.wave.opens, opensBefore + 1);
            break;
        case SessionCommandType::SetProcessor:
            // The command names the processor already in use, yet the choice must still be on
            // disk.
            EXPECT_EQ(readProcessorPreference(r->folders.data), ProcessorModel::Cpu8088);
            EXPECT_TRUE(std::filesystem::exists(r->folders.data / "machine.ini"));
            break;
        case SessionCommandType::Media:
            // The command ran on this thread, so its promise must be kept by now. Checking without
            // waiting avoids a get() that would block for good.
            ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
            EXPECT_EQ(future.get().message, L"done");
            break;
        default:
            break;
        }
    }
}

TEST_F(Loop, ProcessorChangeToTheEngineIsSavedAndLogged)
{
    start();
    SessionCommand change = command(SessionCommandType::SetProcessor, processorModelNumber(ProcessorModel::Cpu80486));
    loop->runCommand(change);
    EXPECT_EQ(loop->status().processor, ProcessorModel::Cpu80486);
    // The status tells which processor runs now, the saved preference which one a later session
    // starts with; a change has to reach both.
    EXPECT_EQ(readProcessorPreference(folders.data), ProcessorModel::Cpu80486);
    EXPECT_NE(folders.sessionLog().find("{\"event\":\"cpu\",\"model\":80486}"), std::string::npos);
}

// A save the engine could not make becomes the notice and a session.log line, with the
// reason the engine logged after this session started (or a pointer to its log).
TEST(LoopTable, FailedDiskSavesBecomeTheNoticeAndALogLine)
{
    // This line is in the log before the session starts. If it ever turned up in a notice, the
    // loop would be reporting another session's failure.
    const std::string oldLine = "engine: disk save failed: A: an earlier session's failure\n";
    // The path holds backslashes and quotes on purpose, to test the escaping in session.log.
    const std::string newLine = "engine: disk save failed: C: EACCES: permission denied, open 'D:\\x\\\"C\".img'\n";
    const std::wstring reasonNotice =
        L"Some changes to the disks could not be saved: C: EACCES: permission denied, open 'D:\\x\\\"C\".img'";
    const std::wstring fallbackNotice =
        L"Some changes to the disks could not be saved: See at-engine.log in the data folder.";
    // The reason as JSON: each backslash is doubled and each quote gets one in front, so
    // D:\x\"C".img becomes D:\\x\\\"C\".img. The notice above shows the same reason unescaped.
    const std::string reasonLine =
        "{\"event\":\"disk-save-failed\",\"reason\":\"C: EACCES: permission denied, open 'D:\\\\x\\\\\\\"C\\\".img'\"}";
    // With no reason found, the log line keeps an empty reason; only the notice points to the
    // engine's log.
    const std::string fallbackLine = "{\"event\":\"disk-save-failed\",\"reason\":\"\"}";
    struct Case {
        const char* name;
        bool reasonLogged;
        std::function<void(LoopRig&)> fail;  // runs on the engine profile
        std::wstring notice;
        std::string logLine;
    };
    const Case cases[] = {
        {"a flagged slice", true,
         [](LoopRig& r) {
             AtEngineResponseHeader header;
             // The lowest bit stays set: the slice itself succeeded, and the flag beside it
             // reports only the disk save.
             header.ok = 1 | kAtEngineOkDiskSaveFailed;
             r.rig.engine.respond(header, {}, {}, {});
             r.loop->pass();
         },
         reasonNotice, reasonLine},
        {"a flagged slice, no reason in the log", false,
         [](LoopRig& r) {
             AtEngineResponseHeader header;
             header.ok = 1 | kAtEngineOkDiskSaveFailed;
             r.rig.engine.respond(header, {}, {}, {});
             r.loop->pass();
         },
         fallbackNotice, fallbackLine},
        {"the last save of a processor change", true,
         [](LoopRig& r) {
             r.rig.engine.saveFailsAtStop = true;
             SessionCommand change =
                 command(SessionCommandType::SetProcessor, processorModelNumber(ProcessorModel::Cpu8088));
             r.loop->runCommand(change);
             // The failed save does not hold up the change; the 8088 takes over all the same.
             EXPECT_EQ(r.loop->status().processor, ProcessorModel::Cpu8088);
         },
         reasonNotice, reasonLine},
        {"the last save of the session", true,
         [](LoopRig& r) {
             r.rig.engine.saveFailsAtStop = true;
             // Closing has no later pass to report in, so finish() itself must post the notice and
             // write the line.
             r.loop->finish();
         },
         reasonNotice, reasonLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_unique<LoopRig>();
        std::filesystem::create_directories(r->folders.data);
        const std::filesystem::path engineLog = r->folders.data / "at-engine.log";
        // Each call gives the file's full text, which is why the second one repeats the old line
        // before adding new ones.
        auto writeLog = [&](const std::string& text) {
            testsupport::writeFile(engineLog, std::vector<unsigned char>(text.begin(), text.end()));
        };
        writeLog(oldLine);
        r->start();
        SessionCommand toEngine =
            command(SessionCommandType::SetProcessor, processorModelNumber(ProcessorModel::Cpu80386));
        r->loop->runCommand(toEngine);
        r->loop->pass();
        // A slice that saved well leaves the notice empty, although the log already holds the old
        // failure.
        EXPECT_TRUE(r->loop->status().notice.empty());
        if (c.reasonLogged)
            writeLog(oldLine + "engine: started\n" + newLine);
        const std::string logBefore = r->folders.sessionLog();
        c.fail(*r);
        EXPECT_EQ(r->loop->status().notice, c.notice);
        const std::string added = r->folders.sessionLog().substr(logBefore.size());
        // Searched for rather than compared whole, since a processor change adds its own line to
        // the same text.
        EXPECT_NE(added.find(c.logLine + lineEnd()), std::string::npos) << added;
    }
}

// Each failed save is a new notice, the same reason again included; a slice that saved
// well posts none.
TEST_F(Loop, EveryFailedSaveIsANewNotice)
{
    start();
    SessionCommand toEngine = command(SessionCommandType::SetProcessor, processorModelNumber(ProcessorModel::Cpu80386));
    loop->runCommand(toEngine);
    const uint64_t first = loop->status().noticeSequence;
    // Failed, saved, failed: two new notices from three slices. Both failures give the same text,
    // so only the sequence number can tell them apart.
    for (uint32_t ok : {1 | kAtEngineOkDiskSaveFailed, 1u, 1u | kAtEngineOkDiskSaveFailed}) {
        AtEngineResponseHeader header;
        header.ok = ok;
        rig.engine.respond(header, {}, {}, {});
        // A whole interval is added so that the next frame is due and the pass really takes the
        // queued response.
        clock.now += kFrameIntervalNs;
        loop->pass();
    }
    EXPECT_EQ(loop->status().noticeSequence, first + 2);
    EXPECT_EQ(loop->status().notice,
              L"Some changes to the disks could not be saved: See at-engine.log in the data folder.");
}

// An engine that ended on its own before the session stopped it (or switched away from
// it) lost the writes it had not saved: the notice and the log line as for any failed save.
TEST(LoopTable, AnEngineThatEndedWithUnsavedWritesIsAFailedSave)
{
    struct Case {
        const char* name;
        uint32_t exitCode;
        uint32_t dirtyDrives;  // in the engine's last response
        bool switchBack;       // to the 8088, else the session closes
    };
    // Either sign is enough alone: exit code 1 with no dirty drives, or exit code 0 with a drive's
    // bit still set, such as 0b100 for C:.
    const Case cases[] = {
        {"exit code 1, the session closes", 1, 0, false},
        {"C: unsaved, the session closes", 0, 0b100, false},
        {"exit code 1, back to the 8088", 1, 0, true},
        {"A: unsaved, back to the 8088", 0, 0b001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFolders folders;
        FakeClock clock;
        FakeRig fakes;
        FakeStarter starter;
        // The real client and engine machine run here over a fake stream, because the test turns
        // on how they judge an engine that has ended. That is why the rig's simpler engine is not
        // used.
        PipedAtEngineClient client(starter);
        std::unique_ptr<Machine> engine = makeEngineMachine(client);
        MachineBackend backend(fakes.machine, *engine, fakes.web);
        SessionServices services = fakes.services(&clock);
        services.backend = &backend;
        FrameLoop loop(folders.assetsText(), folders.dataText(), false, services);
        loop.startUp();

        // Queued before the switch: starting the engine reads this response on the same thread, so
        // nobody could deliver it later.
        starter.stream->arrive(ResponseBuilder{}.bytes());  // the engine's first response
        SessionCommand toEngine =
            command(SessionCommandType::SetProcessor, processorModelNumber(ProcessorModel::Cpu80386));
        loop.runCommand(toEngine);
        ResponseBuilder slice;
        slice.dirtyDrives = c.dirtyDrives;
        starter.stream->arrive(slice.bytes());
        loop.pass();
        // One frame run shows that the slice response was taken, so its dirty drives are the last
        // state known of the engine.
        ASSERT_EQ(loop.status().framesRun, 1u);
        const std::string reason = "C: EIO: i/o error, write";
        const std::string engineLog = "engine: disk save failed: " + reason + "\n";
        testsupport::writeFile(folders.data / "at-engine.log",
                               std::vector<unsigned char>(engineLog.begin(), engineLog.end()));
        starter.record->exitCode = c.exitCode;
        // The stream ends before anything asks the engine to stop, which is what sets this apart
        // from an ordinary quit.
        starter.stream->endAt(starter.stream->nowMs());

        if (c.switchBack) {
            SessionCommand toBuiltIn =
                command(SessionCommandType::SetProcessor, processorModelNumber(ProcessorModel::Cpu8088));
            loop.runCommand(toBuiltIn);
            // Losing the engine does not keep the session from going back to the built-in machine.
            EXPECT_EQ(loop.status().processor, ProcessorModel::Cpu8088);
        } else {
            loop.finish();
        }
        EXPECT_EQ(loop.status().notice, L"Some changes to the disks could not be saved: C: EIO: i/o error, write");
        EXPECT_NE(
            folders.sessionLog().find("{\"event\":\"disk-save-failed\",\"reason\":\"" + reason + "\"}" + lineEnd()),
            std::string::npos)
            << folders.sessionLog();
    }
}

TEST_F(Loop, FramesCarrySoundPixelsCountersAndTheTextScreen)
{
    rig.machine.sampleValue = 1000;
    start(true);
    loop->pass();
    const MachineStatus& status = loop->status();
    EXPECT_EQ(status.framesRun, 1u);
    // Each sample is 1000 rather than zero, so all 800 samples of the frame count as sound.
    EXPECT_EQ(status.nonSilentSamples, 800u);
    EXPECT_EQ(status.frameWidth, 4u);
    // Eight pixels at a width of 4 make two rows.
    EXPECT_EQ(status.framePixels, std::vector<uint32_t>(8, 0x00112233));
    EXPECT_EQ(status.guestText, "C:\\>\n");
    EXPECT_EQ(status.diskReads, 7u);
    EXPECT_EQ(status.diskWrites, 3u);
    EXPECT_EQ(status.hardDiskOperations, 5u);
    EXPECT_TRUE(status.audioOpen);
    EXPECT_EQ(status.audioBuffersWritten, 1u);
    EXPECT_EQ(rig.wave.written.back()[0], 4) << "volume 70 ramps up from silence";
}

TEST_F(Loop, AnUnchangedFrameIsSharedAndAChangedOneIsNew)
{
    start();
    loop->pass();
    // Copied rather than held by reference: it has to keep the first picture while the loop moves
    // on to others.
    const MachineStatus before = loop->status();
    const uint64_t generation = before.framePixels.generation();

    clock.now += kFrameIntervalNs;
    loop->pass();
    EXPECT_EQ(loop->status().framesRun, 2u);
    EXPECT_EQ(loop->status().framePixels.generation(), generation) << "the same picture again";
    EXPECT_TRUE(loop->status().framePixels.sharesWith(before.framePixels)) << "not copied";

    // The last of the eight pixels changes, so the comparison must run to the end of the picture
    // to notice it.
    rig.machine.pixels[7] = 0x00FFFFFF;
    clock.now += kFrameIntervalNs;
    loop->pass();
    EXPECT_NE(loop->status().framePixels.generation(), generation);
    EXPECT_EQ(loop->status().framePixels[7], 0x00FFFFFFu);
    EXPECT_EQ(before.framePixels, std::vector<uint32_t>(8, 0x00112233)) << "an earlier copy keeps its picture";
}

TEST_F(Loop, PausedLoopRunsNoFramesAndWakesEvery250ms)
{
    start();
    SessionCommand pause = command(SessionCommandType::Pause, 1);
    loop->runCommand(pause);
    for (int i = 0; i < 5; ++i) {
        loop->pass();
        // The clock moves 300 ms between passes, longer than the wait, yet the next wake-up is
        // again a full wait away. It is counted from the current time, so late passes do not pile
        // up.
        EXPECT_EQ(dueInNs(), kPausedWaitNs);
        clock.advanceMs(300);
    }
    EXPECT_EQ(loop->status().framesRun, 0u);
}

TEST_F(Loop, FramesFollowTheClock)
{
    start();
    // The first frame is due as soon as the loop has started, without an interval before it.
    EXPECT_EQ(catchUpFrames(), 1);
    EXPECT_EQ(dueInNs(), kFrameIntervalNs);
    for (int i = 0; i < 60; ++i) {
        clock.now += kFrameIntervalNs;
        catchUpFrames();
    }
    // One frame at the start and one for each of the 60 intervals.
    EXPECT_EQ(loop->status().framesRun, 61u);

    clock.advanceMs(200);  // late, within the limit: caught up back to back
    // 200 ms hold 11 or 12 frames, depending on how the interval rounds, and none of them may be
    // skipped.
    int caughtUp = catchUpFrames();
    EXPECT_GE(caughtUp, 11);
    EXPECT_LE(caughtUp, 12);

    clock.advanceMs(1000);  // a stall: the schedule restarts instead of a burst
    // At the same rate, 1000 ms would hold five times as many, 55 to 60 frames. At most 15 shows
    // that the backlog was given up.
    EXPECT_LE(catchUpFrames(), 15);
    // After the stall the next frame lies ahead again, at most one interval away.
    EXPECT_GT(dueInNs(), 0);
    EXPECT_LE(dueInNs(), kFrameIntervalNs);
}

TEST(LoopTable, UnpauseResetAndRestartingMediaMakeTheNextFrameDueAtOnce)
{
    struct Case {
        const char* name;
        SessionCommandType type;
        int32_t value;
        int32_t restarted;
        bool dueAtOnce;
    };
    // The unpause row never pauses first: Pause with value 0 restarts the schedule even when the
    // loop is already running.
    const Case cases[] = {
        {"unpause", SessionCommandType::Pause, 0, 0, true},
        {"reset", SessionCommandType::Reset, 0, 0, true},
        {"restarting media request", SessionCommandType::Media, 0, 1, true},
        {"other media request", SessionCommandType::Media, 0, 0, false},
        {"key", SessionCommandType::Key, 0x1E, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_unique<LoopRig>();
        // The request itself does nothing. Only the restarted field of its result decides whether
        // the schedule begins anew.
        r->rig.mediaHook = [&](const MediaRequest&) {
            MediaResult result;
            result.restarted = c.restarted;
            return result;
        };
        r->start();
        r->loop->pass();
        ASSERT_EQ(r->dueInNs(), kFrameIntervalNs);
        // These 5 ms separate the two outcomes: a restarted schedule gives 0, an untouched one
        // gives the interval less 5 ms.
        r->clock.advanceMs(5);
        SessionCommand cmd = command(c.type, c.value);
        if (c.type == SessionCommandType::Media)
            cmd.result = std::make_shared<std::promise<MediaResult>>();
        r->loop->runCommand(cmd);
        if (c.dueAtOnce)
            EXPECT_EQ(r->dueInNs(), 0);
        else
            EXPECT_EQ(r->dueInNs(), kFrameIntervalNs - 5'000'000);
    }
}

TEST_F(Loop, AudioIsRetriedEveryTwoSecondsWhileNoDeviceOpens)
{
    rig.wave.openResult = kWaveBadDeviceId;
    start();
    EXPECT_EQ(rig.wave.opens, 1);
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(500);
        loop->pass();
    }
    // Ten steps of 500 ms make 5 s. The opens are the one at start-up and those at 2 s and 4 s;
    // the next would come at 6 s.
    EXPECT_EQ(rig.wave.opens, 3) << "at 2 s and 4 s";
    EXPECT_FALSE(loop->status().audioOpen);
    EXPECT_EQ(loop->status().audioBuffersWritten, 0u);
    // Without a device a frame's sound counts neither as written nor as dropped, and frames go on
    // running.
    EXPECT_EQ(loop->status().audioDrops, 0u);
    EXPECT_GT(loop->status().framesRun, 0u);
}

}  // namespace

TEST_F(Loop, KeysBeyondTheFrameAllowanceWaitForTheNextFramesInOrder)
{
    start();
    loop->pass();
    // Gives the expected calls for consecutive codes, in the fake machine's two-digit hex form:
    // keyCalls(9, 2) is "key 09", "key 0a".
    auto keyCalls = [](uint8_t first, uint8_t count) {
        std::vector<std::string> calls;
        for (uint8_t code = first; code < first + count; ++code) {
            char text[16];
            std::snprintf(text, sizeof text, "key %02x", code);
            calls.push_back(text);
        }
        return calls;
    };
    // A backlog, as after the machine thread was held up: twenty codes at once.
    for (int32_t code = 1; code <= 20; ++code) {
        SessionCommand key = command(SessionCommandType::Key, code);
        loop->runCommand(key);
    }
    // No pass has run since the twenty were posted. The first ones went in straight from
    // runCommand(), the rest are waiting.
    EXPECT_EQ(rig.machine.calls(), keyCalls(1, kKeysPerFrame));
    EXPECT_EQ(loop->status().keysDelivered, kKeysPerFrame);

    clock.now += kFrameIntervalNs;
    loop->pass();
    // The second frame must still find a full share among the twenty codes, so kKeysPerFrame can
    // be at most 10, and has to be less if the reset below is to have keys left to drop.
    EXPECT_EQ(rig.machine.calls(), keyCalls(1 + kKeysPerFrame, kKeysPerFrame)) << "the next frame takes the next ones";

    // A reset drops what still waits: it was typed for the machine that is gone.
    SessionCommand reset = command(SessionCommandType::Reset, 0);
    loop->runCommand(reset);
    clock.now += kFrameIntervalNs;
    loop->pass();
    // The pass after the reset would have delivered the waiting keys; the lone "reset" shows that
    // they are gone.
    EXPECT_EQ(rig.machine.calls(), std::vector<std::string>{"reset"});
    EXPECT_EQ(loop->status().keysDelivered, 2 * kKeysPerFrame);

    // Within the allowance a key goes in at once, as before.
    SessionCommand key = command(SessionCommandType::Key, 0x1E);
    loop->runCommand(key);
    EXPECT_EQ(rig.machine.calls(), std::vector<std::string>{"key 1e"});
}
