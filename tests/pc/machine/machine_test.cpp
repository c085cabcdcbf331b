// The machine interface driven with our test ROM and boot sector.
#include "tests/pc/machine/machine_fixture.h"
#include "tests/support/tone_frequency.h"

#include "pc/bus.h"
#include "pc/pc.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

namespace {

// The test ROM counts its timer interrupts in the word at this address.
constexpr uint32_t kTicksAddress = 0x0500;

uint16_t readWord(uint32_t address)
{
    // Low byte first, as the guest stores words. The shift binds tighter than the OR, so only the
    // second byte moves up.
    return static_cast<uint16_t>(bus_mem_read(address) | bus_mem_read(address + 1) << 8);
}

}  // namespace

TEST_F(MachineTest, CreateRefusesBadImagesAndASecondMachine)
{
    // Each refused call has a single bad argument: a system ROM one byte short of 8,192, a null
    // pointer with a good size, an empty disk ROM, or a disk ROM of 2,049 bytes.
    std::vector<uint8_t> shortRom(8191, 0xFF), emptyDisk, bigDisk(2049, 0xCB);
    EXPECT_FALSE(machine_create(shortRom.data(), 8191, diskRom_.data(), 16));
    EXPECT_FALSE(machine_create(nullptr, 8192, diskRom_.data(), 16));
    EXPECT_FALSE(machine_create(systemRom_.data(), 8192, nullptr, 16));
    EXPECT_FALSE(machine_create(systemRom_.data(), 8192, diskRom_.data(), 0));
    EXPECT_FALSE(machine_create(systemRom_.data(), 8192, bigDisk.data(), 2049));
    EXPECT_EQ(machine_get_frame(nullptr, nullptr), nullptr) << "refusals leave the machine stopped";

    ASSERT_TRUE(create());
    // The same images were accepted one line earlier, so only the running machine can cause this
    // refusal.
    EXPECT_FALSE(create()) << "one machine at a time";
}

// There is no create() here: each call has to give a defined answer with no machine behind it.
TEST_F(MachineTest, StoppedMachineAnswersWithoutRunning)
{
    // Filled with a nonzero value, so zeros afterwards show that silence was really written and
    // the buffer was not just left alone.
    std::vector<int16_t> samples(800, 123);
    machine_render_audio(samples.data(), 800);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));

    uint32_t width = 0, height = 0;
    EXPECT_EQ(machine_get_frame(&width, &height), nullptr);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 200u);
    char text[8] = "garbage";
    machine_capture_text(text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(machine_mouse_driver_present());
    EXPECT_FALSE(machine_reset());
    EXPECT_FALSE(machine_mount_image(L"x.img", 0, true));
    EXPECT_FALSE(machine_eject_drive(0));
    // A drive number that does not exist fails, while an existing drive without an image succeeds
    // below.
    EXPECT_FALSE(machine_flush_drive(0x81));
    EXPECT_TRUE(machine_flush_drive(1)) << "no image: nothing to flush";
}

// Follows one sector each way: the ROM reads the boot sector, which then writes sector 2. That
// makes one read, one write and two operations on the drive. The written data stays pending, with
// the drive marked dirty, until the flush.
TEST_F(MachineTest, BootsTheBootSectorAndItsWriteReachesTheImageAfterAFlush)
{
    auto floppy = makeBootFloppy("boot.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, true));
    ASSERT_TRUE(runUntilText("WRITE OK", 2.0)) << screen();
    EXPECT_TRUE(screenContains("MACHINE TEST ROM"));
    EXPECT_TRUE(screenContains("BOOT SECTOR OK"));

    EXPECT_EQ(machine_disk_reads(), 1u) << "one sector booted";
    EXPECT_EQ(machine_disk_writes(), 1u) << "one sector written";
    EXPECT_EQ(machine_hard_disk_operations(), 0u);
    EXPECT_EQ(machine_drive_operations(MACHINE_DRIVE_A), 2u);
    EXPECT_TRUE(machine_drive_dirty(MACHINE_DRIVE_A));

    ASSERT_TRUE(machine_flush_drive(MACHINE_DRIVE_A));
    EXPECT_FALSE(machine_drive_dirty(MACHINE_DRIVE_A));
    EXPECT_EQ(machine_drive_operations(MACHINE_DRIVE_A), 2u) << "a flush is no operation";
    auto bytes = testsupport::readFile(floppy);
    ASSERT_EQ(bytes.size(), kFloppyBytes) << "the image never grows";
    // Offset 512 is the start of sector 2, which makeBootFloppy left as zeros; 20 is the length of
    // the text without its terminator.
    EXPECT_EQ(std::memcmp(&bytes[512], "WRITTEN BY THE GUEST", 20), 0);
}

TEST_F(MachineTest, ReadOnlyImageRefusesTheGuestsWrite)
{
    auto floppy = makeBootFloppy("ro.img");
    // Taken before the mount, so the last comparison covers every byte of the file and not just
    // the sector the guest tried to write.
    auto before = testsupport::readFile(floppy);
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, false));
    ASSERT_TRUE(runUntilText("WRITE FAILED", 2.0)) << screen();
    EXPECT_FALSE(machine_drive_dirty(MACHINE_DRIVE_A));
    ASSERT_TRUE(machine_flush_drive(MACHINE_DRIVE_A));
    EXPECT_EQ(testsupport::readFile(floppy), before);
}

TEST_F(MachineTest, EmptyBootDriveIsReported)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(runUntilText("NO BOOT DISK", 2.0)) << screen();
    EXPECT_EQ(machine_disk_reads(), 0u);
}

TEST_F(MachineTest, HardDiskBootCountsHardDiskOperations)
{
    std::vector<unsigned char> disk(516096 * 4, 0);  // four cylinders of 16 x 63 sectors
    auto boot = testsupport::readFile(testsupport::testAsm("machine_test_boot"));
    std::copy(boot.begin(), boot.end(), disk.begin());
    auto path = dir_ / "hd.img";
    testsupport::writeFile(path, disk);
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(path, MACHINE_DRIVE_C, true));
    // Set before the first frame runs, so that the firmware already finds drive C chosen when it
    // boots.
    machine_set_boot_drive(MACHINE_DRIVE_C);
    ASSERT_TRUE(runUntilText("WRITE OK", 2.0)) << screen();
    // The boot read and the guest's write; the same two operations show up in the total for hard
    // disks and in the count for this drive.
    EXPECT_EQ(machine_hard_disk_operations(), 2u);
    EXPECT_EQ(machine_drive_operations(MACHINE_DRIVE_C), 2u);
}

TEST_F(MachineTest, TimerInterruptsArriveAt18Hz)
{
    ASSERT_TRUE(create());
    runSeconds(10.0);
    int ticks = readWord(kTicksAddress);
    // The timer's 1,193,182 Hz input divided by 65,536 gives 18.2 interrupts a second, or 182 in
    // ten seconds; one either way is allowed for start-up and the final partial period.
    EXPECT_GE(ticks, 181);
    EXPECT_LE(ticks, 183);
}

TEST_F(MachineTest, EmulatedTimeFollowsTheAudioClock)
{
    ASSERT_TRUE(create());
    // One frame of 800 samples runs about 79,545 processor clocks, also without a buffer.
    uint64_t before = bus_clock_count();
    machine_render_audio(nullptr, 800);
    uint64_t ran = bus_clock_count() - before;
    EXPECT_NEAR(static_cast<double>(ran), 79545.0, 200.0);
    // One emulated second is the clock rate, without drift.
    before = bus_clock_count();
    runFrames(60);
    // The tolerance is the same 200 clocks as for a single frame, though sixty have run. An error
    // repeated in each frame could be no more than about 3 clocks, so rounding has to be carried
    // over between frames.
    EXPECT_NEAR(static_cast<double>(bus_clock_count() - before), 4772726.0, 200.0);
}

TEST_F(MachineTest, SpeakerPlaysItsToneThenFallsSilent)
{
    ASSERT_TRUE(create());
    // The test ROM programs channel 2 to 1,193 (about 1 kHz) and switches the speaker
    // off at the ninth timer interrupt.
    auto tone = runSeconds(0.4);
    EXPECT_NEAR(testsupport::toneFrequencyHz(tone, 2400, 9600, MACHINE_AUDIO_RATE_HZ), 1000.0, 2.0);
    // Skips from 0.4 s to 0.9 s. The ninth interrupt comes at about 9 / 18.2 = 0.49 s, so the half
    // second checked next lies wholly after the switch-off.
    runSeconds(0.5);
    auto quiet = runSeconds(0.5);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t s) { return s == 0; }));
}

// A whole-machine state: memory, registers, clock count.
uint64_t machineStateHash()
{
    // Each value is XORed in before the multiplication, so the result depends on the order of the
    // values as well as on the values themselves.
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    // Reads the full 1 MB address space through the bus, so video memory and ROM count as well as
    // main memory.
    for (uint32_t address = 0; address < 0x100000; ++address)
        mix(bus_mem_read(address));
    const CpuRegisters* regs = cpu_registers();
    for (uint16_t word : {regs->ax, regs->bx, regs->cx, regs->dx, regs->sp, regs->bp, regs->si, regs->di, regs->cs,
                          regs->ss, regs->ds, regs->es, regs->ip, regs->flags})
        mix(word);
    // Catches two runs that end with equal memory and registers but took a different number of
    // clocks.
    mix(bus_clock_count());
    return hash;
}

TEST_F(MachineTest, SameRunGivesTheSameStateWhateverTheBatchSize)
{
    // Two seconds with a key after the first, rendered in frames, in small batches and in
    // a second at a time.
    struct Run {
        uint64_t state = 0;
        std::vector<int16_t> samples;
    };
    // Plays the same two seconds from a new machine with a given batch size. The checks inside are
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a Run.
    const auto run = [this](int32_t batch) {
        Run result;
        EXPECT_TRUE(create());
        result.samples.resize(2 * MACHINE_AUDIO_RATE_HZ);
        for (int32_t done = 0; done < static_cast<int32_t>(result.samples.size());) {
            // The key is sent only if a batch ends exactly at sample 48,000. The sizes used, 75,
            // 800, 4,800 and 48,000, all divide it; another size must do so too, or its run gets
            // no key and differs from the rest.
            if (done == 48000)
                machine_key_scancode(0x1E);
            const int32_t count = std::min<int32_t>(batch, static_cast<int32_t>(result.samples.size()) - done);
            machine_render_audio(result.samples.data() + done, count);
            done += count;
        }
        // The state has to be read before the stop, and the stop has to come before the next run,
        // since create() refuses a second machine.
        result.state = machineStateHash();
        machine_stop();
        return result;
    };
    const Run frames = run(kFrameSamples);
    for (int32_t batch : {75, 4800, 48000}) {
        const Run other = run(batch);
        EXPECT_EQ(other.state, frames.state) << batch;
        EXPECT_EQ(other.samples, frames.samples) << batch;
    }
}

TEST_F(MachineTest, KeysReachTheGuestInOrder)
{
    ASSERT_TRUE(create());
    runSeconds(0.2);
    // The four codes arrive with no emulated time between them, so they must be queued and not
    // overwrite each other. 0x9E and 0x9C are the releases of 0x1E and 0x1C, with bit 7 set.
    for (uint8_t code : {0x1E, 0x9E, 0x1C, 0x9C})
        machine_key_scancode(code);
    ASSERT_TRUE(runUntilText("1E9E1C9C", 1.0)) << screen();
}

TEST_F(MachineTest, SerialMouseIdentifiesAndSendsPackets)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(runUntilText("4D", 1.0)) << "the mouse answers 'M' when RTS rises\n" << screen();
    // dx = 5, dy = -3 with the left button: 0x40 | left 0x20 | dy bits 7-6 (11) << 2, then the low six bits.
    machine_mouse_event(5, -3, 1);
    // The screen shows each received byte in hex. 0x40 | 0x20 | 0x0C is 6C, dx gives 05, and -3 is
    // 0xFD, whose low six bits are 3D.
    ASSERT_TRUE(runUntilText("4D6C053D", 1.0)) << screen();
    machine_mouse_release();
    // The release sends a packet of its own: no button, no movement, so only the 0x40 marker bit
    // remains.
    ASSERT_TRUE(runUntilText("4D6C053D400000", 1.0)) << screen();
}

TEST_F(MachineTest, TextCaptureTakesTheFirstPageOfVideoMemory)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(runUntilText("MACHINE TEST ROM", 1.0));
    char small[10];
    machine_capture_text(small, sizeof small);
    // Ten bytes hold nine characters and the terminator, so a short buffer cuts the text but still
    // ends it.
    EXPECT_STREQ(small, "MACHINE T");

    // A row takes 160 bytes, two for each of 80 cells with the character first, so this is the
    // last cell of the last row. No frame runs before the capture, which keeps the guest from
    // drawing over it.
    bus_mem_write(0xB8000 + 24 * 160 + 79 * 2, 0x01);  // unprintable: a space
    bus_mem_write(0xB8000 + 24 * 160 + 78 * 2, 'Z');
    std::string text = screen();
    // Each of the 25 rows gives 80 characters and a newline.
    ASSERT_EQ(text.size(), 25u * 81u);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(text[static_cast<size_t>(row) * 81 + 80], '\n');
    EXPECT_EQ(text.substr(24 * 81 + 78, 3), "Z \n");
}

TEST_F(MachineTest, MouseDriverPresenceFollowsVector33)
{
    ASSERT_TRUE(create());
    // Vector 0x33 lies at 0x33 * 4 = 0xCC, with the offset word before the segment word.
    auto setVector = [](uint16_t segment, uint16_t offset) {
        bus_mem_write(0xCC, static_cast<uint8_t>(offset));
        bus_mem_write(0xCD, static_cast<uint8_t>(offset >> 8));
        bus_mem_write(0xCE, static_cast<uint8_t>(segment));
        bus_mem_write(0xCF, static_cast<uint8_t>(segment >> 8));
    };
    setVector(0, 0);
    EXPECT_FALSE(machine_mouse_driver_present());
    // 2000:0010 is physical address 0x20010, and 0xCF is the opcode of IRET.
    bus_mem_write(0x20010, 0xCF);
    setVector(0x2000, 0x0010);
    EXPECT_FALSE(machine_mouse_driver_present()) << "a vector at IRET is no driver";
    // The vector stays as it was and only the handler's first byte changes, so the answer has to
    // come from the code the vector points to.
    bus_mem_write(0x20010, 0x55);
    EXPECT_TRUE(machine_mouse_driver_present());
}

TEST_F(MachineTest, FrameShowsTheTextScreen)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(runUntilText("MACHINE TEST ROM", 1.0));
    // The text is found in video memory, perhaps before it has been drawn; two more frames give
    // the picture time to show it.
    runFrames(2);
    uint32_t width = 0, height = 0;
    const uint32_t* pixels = machine_get_frame(&width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 200u);
    // The banner's first character cell holds lit pixels; the far right of row 0 does not.
    int lit = 0, litRight = 0;
    // A character cell is 8 by 8 pixels: 640 / 80 wide and 200 / 25 high. Columns 600 to 639 are
    // the last five cells of the row, beyond the end of the banner.
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x)
            lit += pixels[y * width + x] != 0;
        for (uint32_t x = 600; x < 640; ++x)
            litRight += pixels[y * width + x] != 0;
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(litRight, 0);
}

TEST_F(MachineTest, FailedMountKeepsTheOldImageAndEjectReleasesIt)
{
    auto floppy = makeBootFloppy("keep.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, true));
    // The failed mount must leave the image already in the drive in place, as the boot below
    // shows.
    EXPECT_FALSE(mount(dir_ / "absent.img", MACHINE_DRIVE_A, true));
    EXPECT_FALSE(machine_mount_image(L"x.img", 0x81, true)) << "only drives 0, 1 and 0x80";
    ASSERT_TRUE(runUntilText("WRITE OK", 2.0)) << "the old image still boots\n" << screen();
    EXPECT_TRUE(machine_eject_drive(MACHINE_DRIVE_A));
    EXPECT_FALSE(machine_eject_drive(MACHINE_DRIVE_A)) << "nothing left to eject";
    EXPECT_EQ(machine_drive_operations(MACHINE_DRIVE_A), 0u);
    // The file is read into a temporary that lives just until this comparison ends, so the pointer
    // must not be kept.
    EXPECT_EQ(std::memcmp(&testsupport::readFile(floppy)[512], "WRITTEN BY THE GUEST", 20), 0)
        << "eject flushes the guest's write";
}

TEST_F(MachineTest, ResetRestartsTheFirmwareAndKeepsMemoryAndImages)
{
    auto floppy = makeBootFloppy("reset.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, true));
    ASSERT_TRUE(runUntilText("WRITE OK", 2.0));
    bus_mem_write(0x9000, 0x5A);
    ASSERT_TRUE(machine_reset());
    EXPECT_EQ(bus_mem_read(0x9000), 0x5A);
    // No frame has run since the reset, so the count is still that of the first boot.
    EXPECT_EQ(machine_disk_writes(), 1u) << "counters survive a reset";
    runSeconds(1.0);
    EXPECT_EQ(machine_disk_writes(), 2u) << "the boot sector ran again from the same image";
}

TEST_F(MachineTest, StopClosesImagesAndANewMachineStartsAfresh)
{
    auto floppy = makeBootFloppy("stop.img");
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_A, true));
    ASSERT_TRUE(runUntilText("WRITE OK", 2.0));
    machine_stop();
    // The count is read after the stop on purpose: it returns to zero at the next create(), not
    // here.
    EXPECT_EQ(machine_disk_writes(), 1u) << "counters keep their values when stopped";
    EXPECT_EQ(std::memcmp(&testsupport::readFile(floppy)[512], "WRITTEN BY THE GUEST", 20), 0);
    ASSERT_TRUE(create());
    EXPECT_EQ(machine_disk_writes(), 0u);
    EXPECT_EQ(machine_drive_operations(MACHINE_DRIVE_A), 0u) << "no drive is mounted on a new machine";
    ASSERT_TRUE(runUntilText("NO BOOT DISK", 2.0));
}
