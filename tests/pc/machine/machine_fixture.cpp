/*
 * Runs one emulated machine on behalf of the tests. SetUp loads the system ROM, create starts the
 * machine with it, and emulated time then advances as runFrames renders audio; runSeconds and
 * runUntilText both go through it. Screen checks read the captured text between frames.
 */
#include "tests/pc/machine/machine_fixture.h"

#include "tests/support/test_paths.h"

void MachineTest::SetUp()
{
    auto rom = testsupport::readFile(testsupport::testAsm("machine_test_rom"));
    systemRom_.assign(rom.begin(), rom.end());
    ASSERT_EQ(systemRom_.size(), MACHINE_SYSTEM_ROM_BYTES);
}

void MachineTest::TearDown()
{
    // Also reached by tests that never created a machine or have already stopped it.
    machine_stop();
}

bool MachineTest::create()
{
    return machine_create(systemRom_.data(), static_cast<uint32_t>(systemRom_.size()), diskRom_.data(),
                          static_cast<uint32_t>(diskRom_.size()));
}

std::vector<int16_t> MachineTest::runFrames(int frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * kFrameSamples);
    for (int i = 0; i < frames; ++i)
        machine_render_audio(samples.data() + static_cast<size_t>(i) * kFrameSamples, kFrameSamples);
    return samples;
}

std::vector<int16_t> MachineTest::runSeconds(double seconds)
{
    // Adding 0.5 rounds to the nearest whole frame: 0.4 s at 48,000 Hz is 24 frames.
    return runFrames(static_cast<int>(seconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples + 0.5));
}

std::string MachineTest::screen() const
{
    std::string text(MACHINE_TEXT_CAPTURE_BYTES, '\0');
    machine_capture_text(text.data(), text.size());
    // Cuts the buffer at the terminator, which the capture must supply: without one, find returns
    // npos and resize throws.
    text.resize(text.find('\0'));
    return text;
}

bool MachineTest::screenContains(const std::string& text) const
{
    return screen().find(text) != std::string::npos;
}

bool MachineTest::runUntilText(const std::string& text, double limitSeconds)
{
    int limit = static_cast<int>(limitSeconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples);
    for (int i = 0; i <= limit; ++i) {
        // Looks before running, so text already on the screen costs no emulated time.
        if (screenContains(text))
            return true;
        runFrames(1);
    }
    return false;
}

std::filesystem::path MachineTest::makeBootFloppy(const std::string& name)
{
    auto boot = testsupport::readFile(testsupport::testAsm("machine_test_boot"));
    std::vector<unsigned char> image(kFloppyBytes, 0);
    std::copy(boot.begin(), boot.end(), image.begin());
    auto path = dir_ / name;
    testsupport::writeFile(path, image);
    return path;
}

bool MachineTest::mount(const std::filesystem::path& image, int drive, bool writable)
{
    return machine_mount_image(testsupport::widePath(image).c_str(), drive, writable);
}
