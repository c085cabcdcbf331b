// Emulated seconds per host second with FreeDOS on our firmware: idle at its prompt,
// and running a processor-bound program. Run from the build tree:
//   tests/bench/dos_speed_bench [FIRMWARE_DIR] [FREEDOS_360K_IMAGE]
// (defaults: assets/firmware and $OXB_TESTDATA_DIR/guest/freedos-boot-360k.img).
#include "pc/machine.h"
#include "host/utf8.h"
#include "tests/firmware/guest_images.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFrameSamples = 800;

std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::wstring wide(const std::filesystem::path& path)
{
#ifdef _WIN32
    return path.wstring();
#else
    return util_wide_from_utf8(path.string());
#endif
}

void runFrames(int frames, std::deque<uint8_t>& keys)
{
    for (int i = 0; i < frames; ++i) {
        for (int k = 0; k < 2 && !keys.empty(); ++k) {
            machine_key_scancode(keys.front());
            keys.pop_front();
        }
        machine_render_audio(nullptr, kFrameSamples);
    }
}

bool screenHas(const char* text)
{
    std::string screen(MACHINE_TEXT_CAPTURE_BYTES, '\0');
    machine_capture_text(screen.data(), screen.size());
    return screen.find(text) != std::string::npos;
}

// Emulated seconds per host second over `seconds` of emulated time.
double measure(double seconds)
{
    std::deque<uint8_t> none;
    const int frames = static_cast<int>(seconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples);
    const auto start = std::chrono::steady_clock::now();
    runFrames(frames, none);
    const std::chrono::duration<double> host = std::chrono::steady_clock::now() - start;
    return frames * double(kFrameSamples) / MACHINE_AUDIO_RATE_HZ / host.count();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* testData = std::getenv("OXB_TESTDATA_DIR");
    const std::filesystem::path firmware = argc > 1 ? argv[1] : "assets/firmware";
    const std::filesystem::path image =
        argc > 2 ? std::filesystem::path(argv[2])
                 : std::filesystem::path(testData ? testData : "../../shared/testdata") / "guest" / "freedos-boot-360k.img";
    const auto system = readBytes(firmware / "glabios.rom");
    const auto disk = readBytes(firmware / "vxtx.bin");
    const auto busy = readBytes(firmware.parent_path().parent_path() / "testasm" / "busy_loop.bin");
    if (system.empty() || disk.empty() || busy.empty() || !std::filesystem::exists(image)) {
        std::fprintf(stderr, "dos_speed_bench: firmware, busy_loop.bin or %s not found\n", image.string().c_str());
        return 2;
    }

    const auto work = std::filesystem::temp_directory_path() / "oxb-dos-speed-bench";
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(image, work / "a.img", std::filesystem::copy_options::overwrite_existing);
    writeBytes(work / "b.img", fwtest::fat12FloppyWithFile("BUSY.COM", busy));

    if (!machine_create(system.data(), static_cast<uint32_t>(system.size()), disk.data(),
                        static_cast<uint32_t>(disk.size())) ||
        !machine_mount_image(wide(work / "a.img").c_str(), MACHINE_DRIVE_A, true) ||
        !machine_mount_image(wide(work / "b.img").c_str(), MACHINE_DRIVE_B, true)) {
        std::fprintf(stderr, "dos_speed_bench: cannot build the machine\n");
        return 2;
    }
    std::deque<uint8_t> keys;
    for (int i = 0; i < 60 * 60 && !screenHas("A:\\>"); ++i)
        runFrames(1, keys);
    runFrames(60, keys);
    const double idle = measure(20);

    // b:busy <Enter>
    keys = {0x30, 0xB0, 0x2A, 0x27, 0xA7, 0xAA, 0x30, 0xB0, 0x16, 0x96, 0x1F, 0x9F, 0x15, 0x95, 0x1C, 0x9C};
    runFrames(120, keys);
    const double busyRatio = measure(10);
    const bool stillBusy = !screenHas("BUSY DONE");
    machine_stop();
    std::filesystem::remove_all(work);

    std::printf("FreeDOS idle at its prompt: %.1f emulated seconds per host second\n", idle);
    std::printf("FreeDOS running a processor-bound program: %.1f emulated seconds per host second%s\n", busyRatio,
                stillBusy ? "" : " (the program ended early)");
    return 0;
}
