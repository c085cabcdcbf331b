// Processor benchmark: runs the fixed workload of asm/cpu_workload.asm from a system ROM
// on the bus with Main Memory, paced like the machine interface (one pc_run per audio
// sample of 48 kHz), and prints emulated clocks per host second as a multiple of real
// time (4,772,726 clocks per second).
//
//   cpu_bench [workload.bin] [seconds per run]
#include "pc/bus.h"
#include "pc/memory.h"
#include "pc/pc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Runs audio samples' worth of clocks for about the given time; clocks per second.
double measure(double seconds)
{
    using Clock = std::chrono::steady_clock;
    const double clocks_per_sample = pc_clock_hz() / kSampleRateHz;
    double budget = 0.0;
    uint64_t clocks = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto now = start;
    while (now < end) {
        for (int sample = 0; sample < 800; ++sample) {  // one frame
            budget += clocks_per_sample;
            if (budget >= 1.0) {
                const uint32_t ran = pc_run(static_cast<uint32_t>(budget));
                budget -= ran;
                clocks += ran;
            }
        }
        now = Clock::now();
    }
    return static_cast<double>(clocks) / std::chrono::duration<double>(now - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path exe_dir = std::filesystem::absolute(argv[0]).parent_path();
    const std::filesystem::path workload =
        argc > 1 ? std::filesystem::path(argv[1]) : exe_dir / ".." / ".." / "testasm" / "cpu_workload.bin";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    const std::vector<uint8_t> rom = read_workload(workload);

    if (!pc_create() || bus_register(rom_create(kRomBase, rom.data(), kRomBytes), "bios") < 0 || !pc_init()) {
        std::fprintf(stderr, "cpu_bench: cannot build the machine\n");
        return 1;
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
