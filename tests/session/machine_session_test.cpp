/*
 * Runs whole sessions on their own machine thread, with fakes behind them and real folders on
 * disk. Commands are posted from the test's threads, and since no fake clock is given, a test
 * learns of progress by polling the published status through waitForStatus() or by waiting on a
 * media request's future. The recorded machine calls and session.log are read only after the
 * session has been stopped or destroyed. A session that fails publishes its reason in fatalError,
 * breaks the promises of its media requests and writes no stop line.
 */
#include "session/machine_session.h"
#include "session/session_files.h"
#include "tests/session/session_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace sessiontest;
using namespace std::chrono_literals;

namespace {

// Polls the session's status until the condition holds or 20 s pass.
template <typename Condition>
MachineStatus waitForStatus(const MachineSession& session, Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + 20s;
    MachineStatus status = session.status();
    // When the time runs out the last status is returned although the condition does not hold, so
    // callers check the field they waited for again.
    while (!condition(status) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        status = session.status();
    }
    return status;
}

// True once the session has failed. Waiting for this as well as for running ends a wait at once
// when the start-up goes wrong.
bool ended(const MachineStatus& status)
{
    return !status.fatalError.empty();
}

// Each test's session is a local variable, so it is gone before the folders and fakes it uses.
struct Session : ::testing::Test {
    SessionFolders folders;
    FakeRig rig;

    std::unique_ptr<MachineSession> startSession()
    {
        return std::make_unique<MachineSession>(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
    }
};

TEST_F(Session, StatusBeforeTheFirstPublicationHoldsTheDefaults)
{
    // No session is started: a plain MachineStatus must already hold values that can be shown.
    MachineStatus status;
    EXPECT_FALSE(status.running);
    EXPECT_TRUE(status.fatalError.empty());
    EXPECT_EQ(status.processor, ProcessorModel::Cpu8088);
    EXPECT_EQ(status.volume, 70u);
    EXPECT_TRUE(status.restoreRemovable);
    EXPECT_EQ(status.drives[3].letter, u'?');
}

TEST_F(Session, FourPostersAReaderAndStop)
{
    auto session = startSession();
    constexpr int kPerThread = 400;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread has 50 codes of its own, so a code tells who sent it: 123 is thread
                // 2 with step 23. The highest, 199, still fits the byte.
                session->postKey(static_cast<uint8_t>(t * 50 + i % 50));
                if (i % 100 == t)
                    session->setVolume(static_cast<uint32_t>(100 + t * 20));
                if (i % 97 == 0)
                    session->postMouse(1, -1, 7);
            }
        });
    }
    std::atomic<bool> reading{true};
    // Touched by the reader thread alone, so it needs no lock.
    uint64_t maxSeen = 0;
    std::thread reader([&] {
        while (reading) {
            MachineStatus status = session->status();
            EXPECT_GE(status.keysDelivered, maxSeen) << "counters never go back";
            maxSeen = status.keysDelivered;
            EXPECT_LE(status.volume, 100u);
        }
    });
    for (std::thread& poster : posters)
        poster.join();
    // All 1600 keys are waited for before the stop, because keys beyond a frame's allowance are
    // delivered only by later frames.
    MachineStatus status =
        waitForStatus(*session, [](const MachineStatus& s) { return s.keysDelivered == 4 * kPerThread; });
    EXPECT_EQ(status.keysDelivered, 4u * kPerThread);
    EXPECT_EQ(status.volume, 100u);
    // The reader is still polling here, so status() has to work during and after a stop.
    session->stop();
    reading = false;
    reader.join();
    session.reset();

    std::vector<int> perThread(4, 0);
    std::vector<int> last(4, -1);
    for (const std::string& call : rig.machine.calls()) {
        if (call.rfind("key ", 0) != 0)
            continue;
        int code = std::stoi(call.substr(4), nullptr, 16);
        int t = code / 50;
        // last starts at -1, so a thread's first step must be 0, and after 49 comes 0 again. A
        // lost, doubled or swapped key breaks the run.
        EXPECT_EQ(code % 50, (last[t] + 1) % 50) << "each poster's keys arrive in order";
        last[t] = code % 50;
        ++perThread[t];
    }
    EXPECT_EQ(perThread, std::vector<int>(4, kPerThread));
    EXPECT_NE(folders.sessionLog().find("{\"event\":\"stop\",\"frames\":"), std::string::npos);
}

// Only a close the user chose without saving is recorded as one, before the stop line.
TEST_F(Session, StopWithoutSavingIsRecordedBeforeTheStopLine)
{
    const std::string choice = "{\"event\":\"close-without-saving\"}";
    for (const bool withoutSaving : {false, true}) {
        SCOPED_TRACE(withoutSaving);
        SessionFolders fresh;
        FakeRig freshRig;
        auto session =
            std::make_unique<MachineSession>(fresh.assetsText(), fresh.dataText(), false, freshRig.services(nullptr));
        // A session stopped before it runs could miss what is tested here, so the start is waited
        // for; a failed start ends the wait too.
        ASSERT_TRUE(waitForStatus(*session, [](const MachineStatus& s) { return s.running || ended(s); }).running);
        if (withoutSaving)
            session->stopWithoutSaving();
        else
            session->stop();
        const std::string log = fresh.sessionLog();
        const size_t stop = log.find("{\"event\":\"stop\",");
        ASSERT_NE(stop, std::string::npos) << log;
        const size_t recorded = log.find(choice);
        EXPECT_EQ(recorded != std::string::npos, withoutSaving) << log;
        if (withoutSaving) {
            // The text from the choice up to the stop line is exactly one line, so nothing may be
            // written between the two.
            EXPECT_EQ(log.substr(recorded, stop - recorded), choice + lineEnd());
        }
    }
}

TEST_F(Session, StopOnTheMachineThreadIsADeadlock)
{
    MachineSession* self = nullptr;
    std::error_code stopError;
    // The hook runs on the machine thread. There stop() would wait for its own thread to end, so
    // it must throw instead.
    rig.mediaHook = [&](const MediaRequest&) {
        try {
            self->stop();
        } catch (const std::system_error& error) {
            stopError = error.code();
        }
        return MediaResult{};
    };
    auto session = startSession();
    // The hook uses this pointer, so it is set before the request that triggers the hook is
    // submitted.
    self = session.get();
    std::future<MediaResult> future = session->submitMediaRequest(MediaRequest{});
    ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
    future.get();
    EXPECT_EQ(stopError, std::errc::resource_deadlock_would_occur);
    // The refused stop must leave the session able to end normally from this thread.
    session.reset();
}

TEST_F(Session, ThrowingMediaRequestBreaksEveryQueuedPromise)
{
    std::mutex gateMutex;
    std::condition_variable gate;
    bool inRequest = false;
    bool release = false;
    // Holds the machine thread inside the first request until released. The two later requests are
    // then sure to be still in the queue when the exception comes.
    rig.mediaHook = [&](const MediaRequest&) -> MediaResult {
        std::unique_lock lock(gateMutex);
        inRequest = true;
        gate.notify_all();
        gate.wait(lock, [&] { return release; });
        throw std::runtime_error("C: cannot reopen. Close the app and restore its backup.");
    };
    auto session = startSession();
    std::future<MediaResult> first = session->submitMediaRequest(MediaRequest{});
    {
        std::unique_lock lock(gateMutex);
        // Waits until the first request is being served; otherwise the later ones might not be
        // queued behind it.
        ASSERT_TRUE(gate.wait_for(lock, 20s, [&] { return inRequest; }));
    }
    std::future<MediaResult> queued1 = session->submitMediaRequest(MediaRequest{});
    std::future<MediaResult> queued2 = session->submitMediaRequest(MediaRequest{});
    {
        std::lock_guard lock(gateMutex);
        release = true;
    }
    gate.notify_all();
    for (std::future<MediaResult>* future : {&first, &queued1, &queued2}) {
        ASSERT_EQ(future->wait_for(20s), std::future_status::ready);
        try {
            future->get();
            ADD_FAILURE() << "a result from a failed session";
        } catch (const std::future_error& error) {
            // The exception does not travel through the futures. Callers see only a broken
            // promise, and the reason is in fatalError.
            EXPECT_EQ(error.code(), std::future_errc::broken_promise);
        }
    }
    MachineStatus status = waitForStatus(*session, ended);
    EXPECT_EQ(status.fatalError, L"C: cannot reopen. Close the app and restore its backup.");
    EXPECT_FALSE(status.running);

    std::future<MediaResult> late = session->submitMediaRequest(MediaRequest{});
    ASSERT_EQ(late.wait_for(0s), std::future_status::ready) << "a request after the end never waits forever";
    EXPECT_THROW(late.get(), std::future_error);
    session.reset();
    EXPECT_EQ(folders.sessionLog().find("\"stop\""), std::string::npos);
    ExclusiveFile lock;
    // The lock file can be opened here only if the session no longer holds it, so a new session
    // could use the folder.
    EXPECT_TRUE(lock.open(folders.data / "machine.lock")) << "the failed session released its folder";
}

TEST_F(Session, FailureRoadsEndWithAReason)
{
    struct Case {
        const char* name;
        // Runs before the session exists, to prepare the failure; act then runs on the live
        // session to set it off.
        std::function<void(FakeRig&, SessionFolders&)> arrange;
        std::function<void(MachineSession&)> act;
        std::wstring fatal;
        bool started;  // the start line was written
    };
    const Case cases[] = {
        {"built-in machine refuses its firmware", [](FakeRig& r, SessionFolders&) { r.machine.createResult = false; },
         [](MachineSession&) {}, L"The emulated PC could not start with its firmware.", true},
        {"reset fails", [](FakeRig& r, SessionFolders&) { r.machine.resetResult = false; },
         [](MachineSession& s) { s.reset(); }, L"The machine could not reset.", true},
        {"engine slice fails",
         [](FakeRig& r, SessionFolders& f) {
             // The saved preference makes the session start on the engine, so its very first slice
             // fails without any command.
             std::filesystem::create_directories(f.data);
             writeProcessorPreference(f.data, ProcessorModel::Cpu80386);
             r.engine.failures[AtEngineOp::RunSlice] =
                 "The AT engine stopped responding. See at-engine.log in the data folder.";
         },
         [](MachineSession&) {}, L"The AT engine stopped responding. See at-engine.log in the data folder.", true},
        {"engine cannot start for a processor change",
         [](FakeRig& r, SessionFolders&) { r.engine.startResult = false; },
         [](MachineSession& s) { s.setProcessor(ProcessorModel::Cpu80386); }, L"The AT engine is not running.", true},
        {"flush fails before a processor change",
         [](FakeRig& r, SessionFolders&) {
             // A failing flush matters only for a mounted disk, so the media hook below mounts C:
             // first.
             r.machine.flushResult[0x80] = false;
             r.mediaHook = [&r](const MediaRequest&) {
                 r.backend.mountDrive(L"c.img", kDriveC, true);
                 return MediaResult{};
             };
         },
         [](MachineSession& s) {
             // The order counts: requests are served as queued, so the disk is mounted by the time
             // the processor change tries to save it.
             s.submitMediaRequest(MediaRequest{});
             s.setProcessor(ProcessorModel::Cpu80286);
         },
         L"The mounted disks could not be saved before the processor change.", true},
        {"exception of no standard kind",
         [](FakeRig& r, SessionFolders&) { r.mediaHook = [](const MediaRequest&) -> MediaResult { throw 42; }; },
         [](MachineSession& s) { s.submitMediaRequest(MediaRequest{}); }, L"Unexpected internal error.", true},
        {"missing firmware",
         [](FakeRig&, SessionFolders& f) { std::filesystem::remove(f.assets / "firmware" / "vxtx.bin"); },
         [](MachineSession&) {},
         L"Cannot create the private machine files. Check available disk space and folder access.", false},
        {"back end held by another session",
         [](FakeRig& r, SessionFolders&) {
             // Starts the back end ahead of the session, as if another one owned it. The new
             // session must fail without stopping what it did not start.
             r.backend.configure(ProcessorModel::Cpu8088, L"");
             r.backend.start(std::vector<uint8_t>(8192), std::vector<uint8_t>(1));
         },
         [](MachineSession&) {}, L"Cannot configure the requested processor.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = std::make_unique<SessionFolders>();
        auto r = std::make_unique<FakeRig>();
        c.arrange(*r, *f);
        // Noted before the session is made, because afterwards it could not be told who had
        // started the back end.
        bool heldBefore = r->backend.running();
        {
            MachineSession session(f->assetsText(), f->dataText(), false, r->services(nullptr));
            c.act(session);
            MachineStatus status = waitForStatus(session, ended);
            EXPECT_EQ(status.fatalError, c.fatal);
            EXPECT_FALSE(status.running);
        }
        // The block above has destroyed the session, so its clean-up is done and the log is
        // complete.
        std::string log = f->sessionLog();
        EXPECT_EQ(log.find("\"start\"") != std::string::npos, c.started);
        EXPECT_EQ(log.find("\"stop\""), std::string::npos);
        if (heldBefore) {
            EXPECT_TRUE(r->backend.running()) << "another session's back end is left alone";
        } else {
            EXPECT_FALSE(r->machine.running()) << "the session's clean-up stopped the back end";
        }
        ExclusiveFile lock;
        EXPECT_TRUE(lock.open(f->data / "machine.lock"));
    }
}

}  // namespace

TEST_F(Session, CopyStatusGivesThePublishedStatusIntoAnExistingValue)
{
    auto session = startSession();
    // Waits for a frame so that there is a real picture to compare further down.
    MachineStatus published = waitForStatus(*session, [](const MachineStatus& s) { return s.framesRun > 0; });
    ASSERT_GT(published.framesRun, 0u);
    session->setPaused(true);
    published = waitForStatus(*session, [](const MachineStatus& s) { return s.paused; });
    ASSERT_TRUE(published.paused);

    MachineStatus copy;
    // The target holds an old error and a picture of seven pixels, so a copy that only filled in
    // empty fields would be caught.
    copy.fatalError = L"stale";
    copy.framePixels.assign(7, 1);
    session->copyStatus(copy);
    EXPECT_EQ(copy.framesRun, published.framesRun) << "paused: nothing moves between the two reads";
    EXPECT_EQ(copy.framePixels, published.framePixels);
    EXPECT_EQ(copy.frameWidth, published.frameWidth);
    EXPECT_TRUE(copy.fatalError.empty());
    EXPECT_TRUE(copy.paused);
    session->stop();
}
