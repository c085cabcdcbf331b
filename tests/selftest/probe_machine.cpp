/*
 * Runs the emulated PC inside the test process from a DOS disk with both probe programs in its
 * root, and lets a test type to it and read its screen. A successful boot has to come before
 * anything else. Typing only queues scan codes; they reach the guest a few at a time as frames are
 * run, and guest time advances only while frames are run. Waits are therefore limits in guest
 * time, counted in rendered audio samples, not in wall-clock time.
 */
#include "tests/selftest/probe_machine.h"

#include "diskfs/dos_import.h"
#include "diskfs/media_classification.h"
#include "pc/bus.h"
#include "pc/machine.h"
#include "selftest/guest_markers.h"
#include "selftest/self_test_setup.h"
#include "tests/support/test_paths.h"
#include "ui/typed_text.h"

#include <exception>

namespace selftesttest {

namespace {

constexpr int32_t kFrameSamples = 800;
// Enough for the press and release codes of one simple key in each frame.
constexpr size_t kCodesPerFrame = 2;
constexpr uint32_t kKeyHead = 0x41A;
constexpr uint32_t kKeyTail = 0x41C;
constexpr int kMaxKeysAhead = 8;
constexpr double kBootSeconds = 90;

// Rounds to the nearest whole frame, so a time shorter than half a frame gives 0.
int framesFor(double seconds)
{
    return static_cast<int>(seconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples + 0.5);
}

// Low byte first, as the PC stores words: bytes 1E 00 read as 0x001E.
uint16_t peekWord(uint32_t address)
{
    return static_cast<uint16_t>(bus_mem_read(address) | bus_mem_read(address + 1) << 8);
}

}  // namespace

// Depends on creation alone, so a machine whose mount or boot failed afterwards is stopped too.
ProbeMachine::~ProbeMachine()
{
    if (created_)
        machine_stop();
}

// Every failing path leaves its reason in failure_ and returns false. Errors thrown while the
// files are read or the probes imported are caught here, so the test can report them as text.
bool ProbeMachine::boot()
{
    const std::filesystem::path image = dir_ / "c.img";
    try {
        DiskImage disk = readImageFile(testsupport::guestKitDir() / "dos" / "system20.img");
        ImportRequest request;
        request.destination = "C:\\";
        disk = importIntoC(std::move(disk),
                           {testsupport::binaryDir() / kMouseProbeFile, testsupport::binaryDir() / kCtrlProbeFile},
                           request)
                   .image;
        testsupport::writeFile(image, disk);
        const auto system = testsupport::readFile(testsupport::firmwareDir() / "glabios.rom");
        const auto diskRom = testsupport::readFile(testsupport::firmwareDir() / "vxtx.bin");
        // The ROM bytes are kept in members, so the pointers given to machine_create stay valid
        // after this method returns.
        systemRom_.assign(system.begin(), system.end());
        diskRom_.assign(diskRom.begin(), diskRom.end());
    } catch (const std::exception& error) {
        failure_ = error.what();
        return false;
    }
    created_ = machine_create(systemRom_.data(), static_cast<uint32_t>(systemRom_.size()), diskRom_.data(),
                              static_cast<uint32_t>(diskRom_.size()));
    if (!created_) {
        failure_ = "the machine could not be created";
        return false;
    }
    if (!machine_mount_image(testsupport::widePath(image).c_str(), MACHINE_DRIVE_C, true)) {
        failure_ = "C: could not be mounted";
        return false;
    }
    // Set before the reset, so that the start-up which follows already goes to C:.
    machine_set_boot_drive(MACHINE_DRIVE_C);
    machine_reset();
    if (!runUntilMarker(kDosPrompt, kBootSeconds)) {
        failure_ = "no DOS prompt:\n" + screen();
        return false;
    }
    return true;
}

void ProbeMachine::press(const std::vector<uint8_t>& codes)
{
    keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void ProbeMachine::type(const std::string& text)
{
    // The step through unsigned char stops sign extension where char is signed: byte 0x82 becomes
    // 0x0082, not 0xFF82.
    for (char ch : text)
        press(charToScanCodes(static_cast<char16_t>(static_cast<unsigned char>(ch))));
}

// The key buffer is a ring of 32 bytes with two bytes per key, so head and tail are subtracted
// modulo 32 and halved. With the head at 0x3C and the tail at 0x20 the difference is -28, which
// becomes 4 bytes, or 2 waiting keys.
void ProbeMachine::runFrame()
{
    // Nothing new while the BIOS key buffer is half full: never faster than the guest reads.
    const int waiting = ((peekWord(kKeyTail) - peekWord(kKeyHead)) + 32) % 32 / 2;
    for (size_t k = 0; k < kCodesPerFrame && !keys_.empty() && waiting < kMaxKeysAhead; ++k) {
        machine_key_scancode(keys_.front());
        keys_.pop_front();
    }
    std::vector<int16_t> samples(kFrameSamples);
    // Rendering is what moves the machine on; the samples themselves are dropped.
    machine_render_audio(samples.data(), kFrameSamples);
}

void ProbeMachine::run(double seconds)
{
    for (int i = framesFor(seconds); i > 0; --i)
        runFrame();
}

// The condition is not asked while codes are still queued, so text from before the typing was
// delivered cannot end the wait. A limit of 0 still looks at the screen once.
bool ProbeMachine::runUntil(const std::function<bool(const std::string&)>& done, double limitSeconds)
{
    for (int i = framesFor(limitSeconds); i >= 0; --i) {
        if (keys_.empty() && done(screen()))
            return true;
        runFrame();
    }
    return false;
}

bool ProbeMachine::runUntilMarker(const std::string& marker, double limitSeconds)
{
    return runUntil([&](const std::string& text) { return screenShowsMarker(text, marker); }, limitSeconds);
}

std::string ProbeMachine::screen() const
{
    std::string text(MACHINE_TEXT_CAPTURE_BYTES, '\0');
    machine_capture_text(text.data(), text.size());
    text.resize(text.find('\0'));
    return text;
}

// Returns a copy, so a test can keep the picture while the machine runs on. Without a frame the
// result is empty, which guestFrameIsBlank counts as blank.
std::vector<uint32_t> ProbeMachine::frame() const
{
    uint32_t width = 0;
    uint32_t height = 0;
    const uint32_t* pixels = machine_get_frame(&width, &height);
    if (pixels == nullptr)
        return {};
    return std::vector<uint32_t>(pixels, pixels + size_t{width} * height);
}

}  // namespace selftesttest
