// Processor benchmark: runs the fixed workload of asm/cpu_workload.asm from a system ROM
// on the bus with Main Memory, paced like the machine interface (one cpu_run per audio
// sample of 48 kHz), and prints emulated clocks per host second as a multiple of real
// time (4,772,726 clocks per second).
//
//   cpu_bench [workload.bin] [seconds per run]
//   cpu_bench workload.bin --clocks N
//
// The second form runs exactly N emulated clocks' worth of samples once and prints no
// rate: a fixed amount of work for instruction-count profilers (callgrind), whose
// figures do not depend on how loaded the host is.
#include "pc/bus.h"
#include "pc/memory.h"
#include "pc/pc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kRomBase = 0xFE000;
constexpr size_t kRomBytes = 8192;
constexpr double kSampleRateHz = 48000.0;
constexpr int kRuns = 5;

std::vector<uint8_t> read_workload(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != kRomBytes) {
        std::fprintf(stderr, "cpu_bench: %s must be an 8,192-byte ROM image\n", path.string().c_str());
        std::exit(1);
    }
    return bytes;
}

// Runs one frame of audio samples (800 at 48 kHz), one cpu_run each; adds the clocks run.
void run_frame(double& budget, uint64_t& clocks)
{
    const double clocks_per_sample = bus_clock_hz() / kSampleRateHz;
    for (int sample = 0; sample < 800; ++sample) {
        budget += clocks_per_sample;
        if (budget >= 1.0) {
            const uint32_t ran = cpu_run(static_cast<uint32_t>(budget));
            budget -= ran;
            clocks += ran;
        }
    }
}

// Runs frames for about the given time; clocks per second.
double measure(double seconds)
{
    using Clock = std::chrono::steady_clock;
    double budget = 0.0;
    uint64_t clocks = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto now = start;
    while (now < end) {
        run_frame(budget, clocks);
        now = Clock::now();
    }
    return static_cast<double>(clocks) / std::chrono::duration<double>(now - start).count();
}

// Runs frames until at least the given clocks have passed; the clocks run.
uint64_t run_clocks(uint64_t target)
{
    double budget = 0.0;
    uint64_t clocks = 0;
    while (clocks < target) {
        run_frame(budget, clocks);
    }
    return clocks;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path exe_dir = std::filesystem::absolute(argv[0]).parent_path();
    const std::filesystem::path workload =
        argc > 1 ? std::filesystem::path(argv[1]) : exe_dir / ".." / ".." / "testasm" / "cpu_workload.bin";
    const bool fixed_clocks = argc > 3 && std::strcmp(argv[2], "--clocks") == 0;
    const double seconds = argc > 2 && !fixed_clocks ? std::atof(argv[2]) : 1.0;
    const std::vector<uint8_t> rom = read_workload(workload);

    if (!pc_create() || bus_register(rom_create(kRomBase, rom.data(), kRomBytes), "bios") < 0 || !pc_init()) {
        std::fprintf(stderr, "cpu_bench: cannot build the machine\n");
        return 1;
    }
    if (fixed_clocks) {
        const uint64_t clocks = run_clocks(std::strtoull(argv[3], nullptr, 10));
        std::printf("cpu workload: %llu emulated clocks\n", static_cast<unsigned long long>(clocks));
        pc_destroy();
        return 0;
    }
    measure(0.2);  // warm up
    std::vector<double> rates;
    for (int run = 0; run < kRuns; ++run) {
        rates.push_back(measure(seconds));
        std::printf("run %d: %.0f clocks/s = %.1f x real time\n", run + 1, rates.back(), rates.back() / PC_CLOCK_HZ);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("cpu workload: %.0f emulated clocks per second, %.1f x real time (median of %d)\n", median,
                median / PC_CLOCK_HZ, kRuns);
    pc_destroy();
    return 0;
}
