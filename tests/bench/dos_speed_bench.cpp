// Speed of the whole machine under FreeDOS on our firmware, through the machine interface
// (machine_render_audio, 800 samples a frame): idle at its prompt, running a small
// processor-bound loop (busy_loop.asm), and running a mixed processor-bound program
// (dos_mix.asm: calls, pushes, table read-modify-write, branches, LOOP, MUL and DIV,
// REP MOVSW, LODSB/XLAT/STOSB, REPE CMPSB). Each program case boots FreeDOS afresh,
// types the program's name and measures five stretches of emulated time; it prints
// the medians of guest instructions per host second (a repeated string instruction
// counts once) and of emulated seconds per host second (multiple of real time).
// Run from the build tree:
//   tests/bench/dos_speed_bench [FIRMWARE_DIR] [FREEDOS_360K_IMAGE]
//   tests/bench/dos_speed_bench FIRMWARE_DIR FREEDOS_360K_IMAGE --mixed-frames N
// (defaults: assets/firmware and $OXB_TESTDATA_DIR/guest/freedos-boot-360k.img). The
// second form runs N frames of the mixed program once and prints the guest
// instructions they ran and a digest of the machine's state after them (registers,
// clocks, the first 640 KB): a fixed amount of work for instruction-count profilers
// (valgrind --tool=callgrind --toggle-collect='*profiledFrames*') whose digest two
// builds must agree on.
#include "host/utf8.h"
#include "pc/bus.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "tools/guest-kit/guest_disks.h"

#include <algorithm>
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
constexpr int kRuns = 5;

std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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

// The stretch an instruction-count profiler measures (kept out of line for its name).
[[gnu::noinline]] void profiledFrames(int frames)
{
    std::deque<uint8_t> none;
    runFrames(frames, none);
}

// FNV-1a over the registers, the clock count and conventional memory.
uint64_t stateDigest()
{
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](uint8_t byte) { hash = (hash ^ byte) * 0x100000001B3ull; };
    const CpuRegisters* regs = cpu_registers();
    for (const uint16_t word : {regs->ax, regs->bx, regs->cx, regs->dx, regs->sp, regs->bp, regs->si, regs->di,
                                regs->cs, regs->ss, regs->ds, regs->es, regs->ip, regs->flags}) {
        add(static_cast<uint8_t>(word));
        add(static_cast<uint8_t>(word >> 8));
    }
    const uint64_t clocks = bus_clock_count();
    for (int shift = 0; shift < 64; shift += 8)
        add(static_cast<uint8_t>(clocks >> shift));
    for (uint32_t address = 0; address < 0xA0000; ++address)
        add(bus_mem_read(address));
    return hash;
}

bool screenHas(const char* text)
{
    std::string screen(MACHINE_TEXT_CAPTURE_BYTES, '\0');
    machine_capture_text(screen.data(), screen.size());
    return screen.find(text) != std::string::npos;
}

struct Rate {
    double realTime = 0;               // emulated seconds per host second
    double instructionsPerSecond = 0;  // guest instructions per host second
};

Rate measureOnce(double seconds)
{
    std::deque<uint8_t> none;
    const int frames = static_cast<int>(seconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples);
    const uint64_t instructionsBefore = cpu_instruction_count();
    const auto start = std::chrono::steady_clock::now();
    runFrames(frames, none);
    const std::chrono::duration<double> host = std::chrono::steady_clock::now() - start;
    const double instructions = static_cast<double>(cpu_instruction_count() - instructionsBefore);
    return {frames * double(kFrameSamples) / MACHINE_AUDIO_RATE_HZ / host.count(), instructions / host.count()};
}

// Medians over kRuns stretches of `seconds` emulated seconds each.
Rate measure(double seconds)
{
    std::vector<double> realTime;
    std::vector<double> instructions;
    for (int run = 0; run < kRuns; ++run) {
        const Rate rate = measureOnce(seconds);
        realTime.push_back(rate.realTime);
        instructions.push_back(rate.instructionsPerSecond);
    }
    std::sort(realTime.begin(), realTime.end());
    std::sort(instructions.begin(), instructions.end());
    return {realTime[kRuns / 2], instructions[kRuns / 2]};
}

// Scan codes typing a lower-case name of letters and a colon, then Enter.
std::deque<uint8_t> typed(const std::string& text)
{
    static const std::string kLetters = "qwertyuiopasdfghjklzxcvbnm";
    static const uint8_t kCodes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                     0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    std::deque<uint8_t> keys;
    for (char c : text) {
        if (c == ':') {
            keys.insert(keys.end(), {0x2A, 0x27, 0xA7, 0xAA});  // shift + semicolon
            continue;
        }
        const uint8_t code = kCodes[kLetters.find(c)];
        keys.insert(keys.end(), {code, static_cast<uint8_t>(code | 0x80)});
    }
    keys.insert(keys.end(), {0x1C, 0x9C});
    return keys;
}

struct Setup {
    std::vector<uint8_t> system;
    std::vector<uint8_t> disk;
    std::filesystem::path image;
    std::filesystem::path work;
};

// Boots FreeDOS from a copy of the image with a floppy holding `program` as `name` in
// B:, waits for the prompt and settles there.
bool boot(const Setup& setup, const std::string& name, const std::vector<uint8_t>& program)
{
    std::filesystem::copy_file(setup.image, setup.work / "a.img", std::filesystem::copy_options::overwrite_existing);
    writeBytes(setup.work / "b.img", guestdisks::fat12FloppyWithFile(name, program));
    if (!machine_create(setup.system.data(), static_cast<uint32_t>(setup.system.size()), setup.disk.data(),
                        static_cast<uint32_t>(setup.disk.size())) ||
        !machine_mount_image(wide(setup.work / "a.img").c_str(), MACHINE_DRIVE_A, true) ||
        !machine_mount_image(wide(setup.work / "b.img").c_str(), MACHINE_DRIVE_B, true)) {
        return false;
    }
    std::deque<uint8_t> none;
    for (int i = 0; i < 60 * 60 && !screenHas("A:\\>"); ++i)
        runFrames(1, none);
    runFrames(60, none);
    return screenHas("A:\\>");
}

void report(const char* what, const Rate& rate, bool endedEarly)
{
    std::printf("%s: %.1f million guest instructions per host second, %.1f x real time (medians of %d)%s\n", what,
                rate.instructionsPerSecond / 1e6, rate.realTime, kRuns, endedEarly ? " (the program ended early)" : "");
}

}  // namespace

int main(int argc, char** argv)
{
    const char* testData = std::getenv("OXB_TESTDATA_DIR");
    const std::filesystem::path firmware = argc > 1 ? argv[1] : "assets/firmware";
    Setup setup;
    setup.image = argc > 2 ? std::filesystem::path(argv[2])
                           : std::filesystem::path(testData ? testData : "../../shared/testdata") / "guest" /
                                 "freedos-boot-360k.img";
    setup.system = readBytes(firmware / "glabios.rom");
    setup.disk = readBytes(firmware / "vxtx.bin");
    const auto testAsm = firmware.parent_path().parent_path() / "testasm";
    const auto busy = readBytes(testAsm / "busy_loop.bin");
    const auto mix = readBytes(testAsm / "dos_mix.bin");
    if (setup.system.empty() || setup.disk.empty() || busy.empty() || mix.empty() ||
        !std::filesystem::exists(setup.image)) {
        std::fprintf(stderr, "dos_speed_bench: firmware, busy_loop.bin, dos_mix.bin or %s not found\n",
                     setup.image.string().c_str());
        return 2;
    }
    setup.work = std::filesystem::temp_directory_path() / "oxb-dos-speed-bench";
    std::filesystem::create_directories(setup.work);

    if (argc > 4 && std::string(argv[3]) == "--mixed-frames") {
        if (!boot(setup, "MIX.COM", mix)) {
            std::fprintf(stderr, "dos_speed_bench: FreeDOS did not reach its prompt\n");
            return 2;
        }
        std::deque<uint8_t> keys = typed("b:mix");
        runFrames(120, keys);
        const int frames = std::atoi(argv[4]);
        const uint64_t before = cpu_instruction_count();
        profiledFrames(frames);
        std::printf("mixed program: %llu guest instructions in %d frames, state digest %016llx%s\n",
                    static_cast<unsigned long long>(cpu_instruction_count() - before), frames,
                    static_cast<unsigned long long>(stateDigest()),
                    screenHas("MIX DONE") ? " (the program ended early)" : "");
        machine_stop();
        std::filesystem::remove_all(setup.work);
        return 0;
    }
    if (!boot(setup, "BUSY.COM", busy)) {
        std::fprintf(stderr, "dos_speed_bench: FreeDOS did not reach its prompt\n");
        return 2;
    }
    report("FreeDOS idle at its prompt", measure(30), false);
    std::deque<uint8_t> keys = typed("b:busy");
    runFrames(120, keys);
    const Rate busyRate = measure(20);
    report("FreeDOS running a small processor-bound loop", busyRate, screenHas("BUSY DONE"));
    machine_stop();

    if (!boot(setup, "MIX.COM", mix)) {
        std::fprintf(stderr, "dos_speed_bench: FreeDOS did not reach its prompt\n");
        return 2;
    }
    keys = typed("b:mix");
    runFrames(120, keys);
    const Rate mixRate = measure(60);
    report("FreeDOS running the mixed processor-bound program", mixRate, screenHas("MIX DONE"));
    machine_stop();
    std::filesystem::remove_all(setup.work);
    return 0;
}
