/*
 * Runs an emulated machine for the tests in steps of 800 audio samples, and it is the rendering of
 * those samples that moves the guest on. SetUp() loads the ROM images, create() builds the machine
 * from them, and images are mounted after that. Keys are only queued by pressKeys() and
 * typeText(); runSeconds() hands them over, and both waiting methods are built on it. Results come
 * back through the captured text screen or through records that a guest program leaves in low
 * memory.
 */
#include "tests/firmware/firmware_fixture.h"

#include "pc/bus.h"
#include "tests/support/test_paths.h"
#include "ui/typed_text.h"

namespace fwtest {

namespace {

// One frame of audio; all running times are rounded to whole frames of this size.
constexpr int32_t kFrameSamples = 800;
constexpr size_t kCodesPerFrame = 2;
// Low-memory layout shared with the guest programs: a word with the number of records, a word that
// becomes kResultsDone at the end, then the records from 0x0600.
constexpr uint32_t kResultsCount = 0x05FC;
constexpr uint32_t kResultsMark = 0x05FE;
constexpr uint32_t kResults = 0x0600;
constexpr uint16_t kResultsDone = 0xD0E5;
constexpr uint32_t kKeyHead = 0x41A;
constexpr uint32_t kKeyTail = 0x41C;
constexpr int kMaxKeysAhead = 8;

int framesFor(double seconds)
{
    // Rounds to the nearest frame. At 48000 samples a second, 0.3 s would be 18 frames, while a
    // time under half a frame gives 0 and runs nothing.
    return static_cast<int>(seconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples + 0.5);
}

}  // namespace

uint8_t peek(uint32_t address)
{
    return bus_mem_read(address);
}
uint16_t peekWord(uint32_t address)
{
    return static_cast<uint16_t>(peek(address) | peek(address + 1) << 8);
}

void FirmwareTest::SetUp()
{
    auto system = testsupport::readFile(testsupport::firmwareDir() / "glabios.rom");
    auto disk = testsupport::readFile(testsupport::firmwareDir() / "vxtx.bin");
    systemRom_.assign(system.begin(), system.end());
    diskRom_.assign(disk.begin(), disk.end());
    // A fatal failure here keeps the test body from running, but TearDown() is still called.
    ASSERT_EQ(systemRom_.size(), MACHINE_SYSTEM_ROM_BYTES);
    ASSERT_FALSE(diskRom_.empty());
}

void FirmwareTest::TearDown()
{
    machine_stop();
}

bool FirmwareTest::create()
{
    if (!machine_create(systemRom_.data(), static_cast<uint32_t>(systemRom_.size()), diskRom_.data(),
                        static_cast<uint32_t>(diskRom_.size())))
        return false;
    // Memory starts as a pattern: no results until a program writes them.
    for (uint32_t address = kResultsCount; address < kResults; ++address)
        bus_mem_write(address, 0);
    return true;
}

std::filesystem::path FirmwareTest::mountImage(const Image& image, const std::string& name, int drive, bool writable)
{
    auto path = dir_ / name;
    // The machine mounts a file, not a buffer, so the image is written out first. A failed mount
    // is recorded as a failure but does not stop the calling test.
    testsupport::writeFile(path, image);
    EXPECT_TRUE(mount(path, drive, writable)) << name;
    return path;
}

bool FirmwareTest::mount(const std::filesystem::path& path, int drive, bool writable)
{
    return machine_mount_image(testsupport::widePath(path).c_str(), drive, writable);
}

void FirmwareTest::mountProgram(const std::string& program)
{
    mountImage(bootFloppy(testsupport::readFile(testsupport::testAsm(program))), program + ".img", MACHINE_DRIVE_A,
               true);
}

std::vector<int16_t> FirmwareTest::runSeconds(double seconds)
{
    const int frames = framesFor(seconds);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * kFrameSamples);
    for (int i = 0; i < frames; ++i) {
        // Like a typist who waits for the guest to catch up: nothing new while the BIOS
        // key buffer is half full, so the test never types faster than it is read.
        const int waiting = typingPaced_ ? ((peekWord(kKeyTail) - peekWord(kKeyHead)) + 32) % 32 / 2 : 0;
        for (size_t k = 0; k < kCodesPerFrame && !pendingKeys_.empty() && waiting < kMaxKeysAhead; ++k) {
            machine_key_scancode(pendingKeys_.front());
            pendingKeys_.erase(pendingKeys_.begin());
        }
        machine_render_audio(samples.data() + static_cast<size_t>(i) * kFrameSamples, kFrameSamples);
    }
    return samples;
}

bool FirmwareTest::runUntilText(const std::string& text, double limitSeconds)
{
    for (int i = framesFor(limitSeconds); i >= 0; --i) {
        // Text does not count while keys are still queued, or a wait could end on old text before
        // the command was typed. The test comes before the run, so text already showing succeeds
        // at once. The limit is guest time, not host time.
        if (pendingKeys_.empty() && screen().find(text) != std::string::npos) {
            return true;
        }
        runSeconds(1.0 / 60);
    }
    return false;
}

bool FirmwareTest::runUntilRecords(size_t count, double limitSeconds)
{
    for (int i = framesFor(limitSeconds); i >= 0; --i) {
        // A count of 0 waits for the done mark instead; otherwise more records than asked for also
        // satisfy the wait.
        if (pendingKeys_.empty() && (count ? peekWord(kResultsCount) >= count : peekWord(kResultsMark) == kResultsDone))
            return true;
        runSeconds(1.0 / 60);
    }
    return false;
}

void FirmwareTest::pressKeys(const std::vector<uint8_t>& codes)
{
    pendingKeys_.insert(pendingKeys_.end(), codes.begin(), codes.end());
}

void FirmwareTest::typeText(const std::string& text)
{
    // Going through unsigned char keeps characters above 0x7F from being sign-extended into a
    // different char16_t.
    for (char ch : text)
        pressKeys(charToScanCodes(static_cast<char16_t>(static_cast<unsigned char>(ch))));
}

std::string FirmwareTest::screen() const
{
    std::string text(MACHINE_TEXT_CAPTURE_BYTES, '\0');
    machine_capture_text(text.data(), text.size());
    // Cuts the buffer at the first zero byte. The capture must leave one, since resizing to npos
    // would throw.
    text.resize(text.find('\0'));
    return text;
}

void Expected::check(const std::vector<Record>& records) const
{
    // Leaves only this check when the record is absent, so the caller goes on to its next one.
    ASSERT_LT(index_, records.size()) << step_;
    const Record& r = records[index_];
    const uint16_t got[7] = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.es};
    static const char* const names[7] = {"AX", "BX", "CX", "DX", "SI", "DI", "ES"};
    for (int i = 0; i < 7; ++i) {
        if (registers_[i]) {
            EXPECT_EQ(got[i], *registers_[i]) << "record " << index_ << " (" << step_ << "): " << names[i] << std::hex
                                              << " is 0x" << got[i] << ", wanted 0x" << *registers_[i];
        }
    }
    if (carry_) {
        EXPECT_EQ(r.carry(), *carry_) << "record " << index_ << " (" << step_ << "): carry";
    }
    if (zero_) {
        EXPECT_EQ(r.zero(), *zero_) << "record " << index_ << " (" << step_ << "): zero flag";
    }
}

std::vector<Record> FirmwareTest::records() const
{
    std::vector<Record> out(peekWord(kResultsCount));
    for (size_t i = 0; i < out.size(); ++i) {
        // A record is eight words, 16 bytes, in the order of the Record fields with the flags
        // last. Record 18, for example, starts at 0x0600 + 18 * 16 = 0x0720.
        const uint32_t at = kResults + static_cast<uint32_t>(i) * 16;
        out[i] = {peekWord(at),     peekWord(at + 2),  peekWord(at + 4),  peekWord(at + 6),
                  peekWord(at + 8), peekWord(at + 10), peekWord(at + 12), peekWord(at + 14)};
    }
    return out;
}

}  // namespace fwtest
