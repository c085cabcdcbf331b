/*
 * Runs a MachineBackend on the fakes of a BackendRig and checks what reaches each of its two back
 * ends. The 8088 model is served by rig.machine, which logs calls as text, while the 80286 and
 * 80386 models go to rig.engine, which records requests as byte lists. The tests switch models,
 * make single steps fail, and then compare the logs, the last error and the drive slots. Order
 * matters in these logs, because disks must be flushed before the old machine stops and mounted
 * again after the new one starts.
 */
#include "session/backend/machine_backend.h"
#include "tests/session/backend/backend_fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace sessiontest;

namespace {

// The two sizes differ so that they can be told apart in the log, where a built-in start shows as
// "create 8192 2048".
const std::vector<uint8_t> kSystemRom(8192, 0xEA);
const std::vector<uint8_t> kDiskRom(2048, 0x55);

struct Backend : ::testing::Test {
    BackendRig rig;
    MachineBackend& backend = rig.backend;

    // The backend has to be configured before it can start, and a later configure is refused while
    // it runs.
    void startModel(ProcessorModel model)
    {
        ASSERT_TRUE(backend.configure(model, L"assets"));
        ASSERT_TRUE(backend.start(kSystemRom, kDiskRom));
    }
    // A, B and C mounted with different write permissions.
    void mountThree()
    {
        ASSERT_TRUE(backend.mountDrive(L"a.img", kDriveA, false));
        ASSERT_TRUE(backend.mountDrive(L"b.img", kDriveB, true));
        ASSERT_TRUE(backend.mountDrive(L"c.img", kDriveC, true));
        // Reading the log also empties it, so the create, boot and mount entries of the set-up
        // stay out of what a test compares afterwards.
        rig.machine.calls();
        rig.engine.requests.clear();
    }
};

TEST_F(Backend, DriveNumbersMapToSlotsOnBothBackEnds)
{
    struct Case {
        int drive;
        int slot;  // -1: refused
    };
    // Drive numbers follow the BIOS: 0 and 1 are the floppy drives, and hard disks count from
    // 0x80, so 0x80 lands in slot 2 and 2 itself is refused.
    const Case cases[] = {{0, 0}, {1, 1}, {2, -1}, {0x80, 2}, {0x81, -1}, {-1, -1}};
    for (ProcessorModel model : {ProcessorModel::Cpu8088, ProcessorModel::Cpu80386}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("model " + std::to_string(processorModelNumber(model)) + " drive " + std::to_string(c.drive));
            // A number outside the drive table names no drive, so it never reaches the back end.
            const std::optional<DriveNumber> drive = DriveNumber::fromBios(c.drive);
            ASSERT_EQ(drive.has_value(), c.slot >= 0);
            if (!drive)
                continue;
            // Each drive gets a rig of its own, so that the mount is the first request recorded
            // and no slot is left over from the drive before.
            BackendRig fresh;
            ASSERT_TRUE(fresh.backend.configure(model, L"assets"));
            ASSERT_TRUE(fresh.backend.start(kSystemRom, kDiskRom));
            // The engine reports by slot, not by BIOS number: slot 2 has 13 operations, and mask
            // 0b100 marks it as the only dirty one.
            fresh.engine.respond({.driveOperations = {11, 12, 13}, .dirtyDrives = 0b100}, {}, {}, {});
            EXPECT_TRUE(fresh.backend.mountDrive(L"x.img", *drive, true));
            EXPECT_TRUE(fresh.backend.flushDrive(*drive));
            EXPECT_EQ(fresh.backend.driveSlots()[c.slot].imagePath, L"x.img");
            EXPECT_TRUE(fresh.backend.driveSlots()[c.slot].writable);
            // The built-in machine is asked by BIOS number and its fake answers with that number
            // plus one, so 0x80 gives 129. The engine's count is the entry for the slot, so the
            // same drive gives 13.
            uint64_t operations = model == ProcessorModel::Cpu8088 ? uint64_t(c.drive) + 1 : uint64_t(11 + c.slot);
            EXPECT_EQ(fresh.backend.driveOperationCount(*drive), operations);
            EXPECT_EQ(fresh.backend.driveDirty(*drive), c.drive == 0x80);
            EXPECT_TRUE(fresh.backend.unmountDrive(*drive));
            EXPECT_TRUE(fresh.backend.driveSlots()[c.slot].imagePath.empty());
            if (model != ProcessorModel::Cpu8088) {
                // The leading 2 is the mount operation. Slot and writable flag follow as four
                // bytes each, lowest byte first, and the last five bytes spell x.img.
                EXPECT_EQ(fresh.engine.requests.front(),
                          "2 " + std::to_string(c.slot) + " 0 0 0 1 0 0 0 120 46 105 109 103");
            }
        }
    }
    EXPECT_FALSE(backend.mountDrive(nullptr, kDriveA, true));
}

// Choosing the current model counts as success, but nothing is flushed, stopped or started, so the
// running guest is not disturbed.
TEST_F(Backend, ProcessorChangeToTheSameModelTouchesNothing)
{
    startModel(ProcessorModel::Cpu8088);
    mountThree();
    EXPECT_TRUE(backend.changeProcessor(ProcessorModel::Cpu8088));
    EXPECT_TRUE(rig.machine.calls().empty());
    EXPECT_EQ(rig.engine.starts, 0);
}

// Nothing has been started here, so there is no machine to replace; the refusal leaves the model
// at its initial 8088.
TEST_F(Backend, ProcessorChangeWhileStoppedIsRefused)
{
    EXPECT_FALSE(backend.changeProcessor(ProcessorModel::Cpu80386));
    EXPECT_EQ(backend.lastError(), "Unsupported processor change.");
    EXPECT_EQ(backend.processorModel(), ProcessorModel::Cpu8088);
}

TEST_F(Backend, ProcessorChangeFlushesRestartsAndRemountsWithTheSameWritableFlags)
{
    startModel(ProcessorModel::Cpu8088);
    mountThree();
    ASSERT_TRUE(backend.changeProcessor(ProcessorModel::Cpu80386));
    // All three flushes come before the stop, so pending guest writes are in the image files
    // before the engine mounts them. Drive 128 is 0x80, the hard disk.
    EXPECT_EQ(rig.machine.calls(), (std::vector<std::string>{"flush 0", "flush 1", "flush 128", "stop"}));
    EXPECT_EQ(rig.engine.starts, 1);
    EXPECT_EQ(rig.engine.startedModel, ProcessorModel::Cpu80386);
    // Only a lower bound: the change must end the web service, but may do so more than once.
    EXPECT_GE(rig.web.ends, 1);
    // Mount: drive index, writable flag, then the path's bytes.
    EXPECT_EQ(rig.engine.requests,
              (std::vector<std::string>{"2 0 0 0 0 0 0 0 0 97 46 105 109 103", "2 1 0 0 0 1 0 0 0 98 46 105 109 103",
                                        "2 2 0 0 0 1 0 0 0 99 46 105 109 103"}));
    EXPECT_EQ(backend.processorModel(), ProcessorModel::Cpu80386);
    EXPECT_TRUE(backend.running());
    EXPECT_FALSE(backend.driveSlots()[0].writable);
    EXPECT_TRUE(backend.driveSlots()[2].writable);
}

// By the time the engine fails to start, the old machine has already been stopped. Going back
// therefore means building it anew, not merely keeping it.
TEST_F(Backend, FailedEngineStartRollsBackToTheOldMachineOnTheSameDisks)
{
    startModel(ProcessorModel::Cpu8088);
    mountThree();
    rig.engine.startResult = false;
    rig.engine.startMessage =
        "The bundled AT engine could not start. Check that the engine folder is beside Oxbrin5150.exe.";
    EXPECT_FALSE(backend.changeProcessor(ProcessorModel::Cpu80286));
    // The reason must outlive the rollback, whose own successful start and mounts would otherwise
    // leave an empty text.
    EXPECT_EQ(backend.lastError(), rig.engine.startMessage);
    EXPECT_EQ(backend.processorModel(), ProcessorModel::Cpu8088);
    EXPECT_TRUE(backend.running());
    // Everything after "stop" is the rollback: create with the same ROM sizes, boot from the hard
    // disk, then mount each image with its former flag, r for a.img and w for the others.
    EXPECT_EQ(rig.machine.calls(),
              (std::vector<std::string>{"flush 0", "flush 1", "flush 128", "stop", "create 8192 2048", "boot 128",
                                        "mount 0 r a.img", "mount 1 w b.img", "mount 128 w c.img"}));
    EXPECT_EQ(backend.driveSlots()[1].imagePath, L"b.img");
}

TEST_F(Backend, FailedBuiltInStartRollsBackToTheEngineWithAReason)
{
    startModel(ProcessorModel::Cpu80386);
    ASSERT_TRUE(backend.mountDrive(L"c.img", kDriveC, true));
    rig.machine.createResult = false;
    EXPECT_FALSE(backend.changeProcessor(ProcessorModel::Cpu8088));
    EXPECT_EQ(backend.lastError(), kBuiltInStartFailed);
    EXPECT_EQ(backend.processorModel(), ProcessorModel::Cpu80386);
    // One start comes from startModel and the second from the rollback.
    EXPECT_EQ(rig.engine.starts, 2);
    EXPECT_TRUE(backend.running());
    EXPECT_EQ(backend.driveSlots()[2].imagePath, L"c.img");
}

TEST_F(Backend, FailedFlushKeepsEverythingWithAReason)
{
    startModel(ProcessorModel::Cpu8088);
    mountThree();
    // The hard disk is flushed last, so drives 0 and 1 have already succeeded when this fails. The
    // change must still be given up before the stop, which is why the log ends after three flushes
    // and the engine is not started.
    rig.machine.flushResult[0x80] = false;
    EXPECT_FALSE(backend.changeProcessor(ProcessorModel::Cpu80386));
    EXPECT_EQ(backend.lastError(), kFlushBeforeChangeFailed);
    EXPECT_EQ(rig.machine.calls(), (std::vector<std::string>{"flush 0", "flush 1", "flush 128"}));
    EXPECT_EQ(rig.engine.starts, 0);
    EXPECT_EQ(backend.processorModel(), ProcessorModel::Cpu8088);
    EXPECT_TRUE(backend.running());
    EXPECT_EQ(backend.driveSlots()[2].imagePath, L"c.img");
}

TEST_F(Backend, LastErrorDescribesOnlyTheLatestSliceOrRequest)
{
    // A null assets folder is accepted here; the failure shows only when the machine is started.
    EXPECT_TRUE(backend.configure(ProcessorModel::Cpu80386, nullptr));
    rig.engine.startResult = false;
    EXPECT_FALSE(backend.start(kSystemRom, kDiskRom));
    EXPECT_EQ(backend.lastError(), "The AT engine is not running.");
    // A request that succeeds clears the text left by the failed start.
    EXPECT_TRUE(backend.configure(ProcessorModel::Cpu80386, L"assets"));
    EXPECT_EQ(backend.lastError(), "");

    rig.engine.startResult = true;
    ASSERT_TRUE(backend.start(kSystemRom, kDiskRom));
    EXPECT_FALSE(backend.configure(ProcessorModel::Cpu8088, L"assets")) << "configure while running";
    rig.engine.failures[AtEngineOp::Mount] = "The AT engine could not complete this operation. See at-engine.log.";
    EXPECT_FALSE(backend.mountDrive(L"c.img", kDriveC, true));
    EXPECT_FALSE(backend.lastError().empty());
    // Sound is optional: a null sample pointer still runs the slice.
    backend.runSlice(nullptr, 800);
    EXPECT_EQ(backend.lastError(), "") << "a slice starts with an empty text";

    rig.engine.failures[AtEngineOp::RunSlice] =
        "The AT engine stopped responding. See at-engine.log in the data folder.";
    // Filled with 99 so that the zeros counted below must have been written by the failed slice.
    std::vector<int16_t> samples(800, 99);
    backend.runSlice(samples.data(), 800);
    EXPECT_EQ(backend.lastError(), "The AT engine stopped responding. See at-engine.log in the data folder.");
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 800) << "a failed slice is silent";
}

TEST_F(Backend, EngineGettersStayWithinTheBlocksHeld)
{
    startModel(ProcessorModel::Cpu80386);
    // This gives 64000 pixels for a 320 by 200 screen, 500 samples and a two-character text.
    rig.engine.respond({.screenWidth = 320, .screenHeight = 200}, std::vector<uint32_t>(320 * 200, 7),
                       std::vector<int16_t>(500, 9), "AB");
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_NE(backend.frameBuffer(&width, &height), nullptr);

    // The size grew in a response without pixels: the old block is too short.
    rig.engine.respond({.screenWidth = 640, .screenHeight = 200}, {}, {}, {});
    // A 640 by 200 screen needs 128000 pixels and only 64000 are held, so no pointer is given out.
    // The new size is reported all the same.
    EXPECT_EQ(backend.frameBuffer(&width, &height), nullptr);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 200u);

    char text[4] = {'x', 'x', 'x', 'x'};
    // With room for one character only the terminator fits, and the byte after it must stay
    // untouched.
    backend.copyTextScreen(text, 1);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], 'x');
    // No room or no buffer makes the call do nothing.
    backend.copyTextScreen(text, 0);
    backend.copyTextScreen(nullptr, 4);
    backend.copyTextScreen(text, 4);
    EXPECT_STREQ(text, "AB") << "a text block of length 0 keeps the previous one";

    rig.engine.respond({}, {}, std::vector<int16_t>(500, 9), {});
    std::vector<int16_t> samples(800, 1);
    // 500 samples arrive for a frame of 800, so the last 300 must be overwritten with silence; the
    // initial 1 would show any that were skipped.
    backend.runSlice(samples.data(), 800);
    EXPECT_EQ(std::count(samples.begin(), samples.begin() + 500, 9), 500);
    EXPECT_EQ(std::count(samples.begin() + 500, samples.end(), 0), 300) << "the rest of the frame is silent";
}

// The engine's write counter covers all drives, so a rise in it counts for C only if the hard
// disk's operation count rose too. Unflushed writes on C count by themselves.
TEST_F(Backend, HardDiskWriteGenerationMovesWhenTheGuestMayHaveWrittenC)
{
    startModel(ProcessorModel::Cpu80386);
    rig.engine.respond({.diskWrites = 5, .hardDiskOperations = 10}, {}, {}, {});
    ASSERT_TRUE(backend.mountDrive(L"c.img", kDriveC, true));
    struct Step {
        const char* name;
        uint32_t writes;
        uint32_t hardDiskOperations;
        uint32_t dirtyDrives;
        bool moves;
    };
    // Each step is compared with the one before, so their order matters. The floppy write takes
    // writes from 5 to 7 while the hard disk stays at 12 operations, which moves nothing; next,
    // writes go to 8 and operations to 13, which does.
    const Step steps[] = {
        {"nothing", 5, 10, 0, false},
        {"C: read", 5, 12, 0, false},
        {"floppy write", 7, 12, 0b001, false},
        {"C: written and flushed by the engine", 8, 13, 0, true},
        {"C: holds unflushed writes", 8, 13, 0b100, true},
        {"C: flushed, nothing new", 8, 13, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        uint64_t before = backend.hardDiskWriteGeneration();
        rig.engine.respond({.diskWrites = step.writes,
                            .hardDiskOperations = step.hardDiskOperations,
                            .driveOperations = {0, 0, step.hardDiskOperations},
                            .dirtyDrives = step.dirtyDrives},
                           {}, {}, {});
        backend.runSlice(nullptr, 800);
        EXPECT_EQ(backend.hardDiskWriteGeneration() != before, step.moves);
    }
    // These run in order on one backend: C is released before it is mounted again, and the stop
    // comes last because the others need a running machine. Even a read-only mount counts, as the
    // image behind C may be another one.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"C: released", [&] { backend.unmountDrive(kDriveC); }},
        {"C: mounted", [&] { backend.mountDrive(L"c.img", kDriveC, false); }},
        {"processor change", [&] { backend.changeProcessor(ProcessorModel::Cpu8088); }},
        {"stop", [&] { backend.stop(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        uint64_t before = backend.hardDiskWriteGeneration();
        change();
        EXPECT_NE(backend.hardDiskWriteGeneration(), before);
    }
}

TEST_F(Backend, StopEmptiesTheSlotsAndEndsTheWebService)
{
    startModel(ProcessorModel::Cpu8088);
    mountThree();
    backend.stop();
    EXPECT_FALSE(backend.running());
    // Stopping sends no separate flush requests, unlike a processor change.
    EXPECT_EQ(rig.machine.calls(), (std::vector<std::string>{"stop"}));
    EXPECT_EQ(rig.web.ends, 1);
    for (const DriveSlot& slot : backend.driveSlots())
        EXPECT_TRUE(slot.imagePath.empty());
}

}  // namespace
