// Cost of the chipset in a running machine. Two guest programs run from the system ROM:
//   tick-loop     a busy ADD/INC/LOOP loop with the interval timer interrupting it at
//                 18.2 Hz through the interrupt controller (built in below);
//   cpu-workload  the processor benchmark's fixed workload (interrupts off), read from
//                 <build>/testasm/cpu_workload.bin.
// each on three machines: the processor and memory alone, with the chipset registered,
// and the whole machine with every device through the machine interface. Time is paced
// as the machine interface does it (a clock budget per 48 kHz audio sample, a speaker
// sample each); x_realtime is emulated seconds per host second. A last case measures
// the timer bookkeeping after one processor step with the chipset's timers live.
//
//   chipset_bench [google benchmark flags]
#include "pc/bus.h"
#include "pc/chipset.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/pc.h"
#include "pc/ppi.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRomBase = 0xFE000;
constexpr uint32_t kRomBytes = 8192;
constexpr int kSamplesPerFrame = 800;
constexpr double kFramesPerSecond = 60.0;

// Loaded at FE00:0000: sets INT 8 to the handler, programs the interrupt controller
// (base 8, only line 0 open) and timer channel 0 (mode 3, count 0), then loops on
// ADD/INC/LOOP forever. The handler counts ticks at 0000:0500 and ends the interrupt.
constexpr uint8_t kTickLoop[] = {
    0xFA,                                // cli
    0x31, 0xC0,                          // xor ax, ax
    0x8E, 0xD0,                          // mov ss, ax
    0xBC, 0x00, 0x7C,                    // mov sp, 0x7C00
    0x8E, 0xD8,                          // mov ds, ax
    0xC7, 0x06, 0x20, 0x00, 0x3B, 0x00,  // mov word [0x20], handler
    0xC7, 0x06, 0x22, 0x00, 0x00, 0xFE,  // mov word [0x22], 0xFE00
    0xB0, 0x13, 0xE6, 0x20,              // ICW1
    0xB0, 0x08, 0xE6, 0x21,              // ICW2: base 8
    0xB0, 0x09, 0xE6, 0x21,              // ICW4
    0xB0, 0xFE, 0xE6, 0x21,              // mask all but line 0
    0xB0, 0x36, 0xE6, 0x43,              // channel 0, low then high, mode 3
    0x30, 0xC0, 0xE6, 0x40, 0xE6, 0x40,  // count 0
    0xFB,                                // sti
    0xB9, 0xE8, 0x03,                    // 0x31: mov cx, 1000
    0x01, 0xD8,                          // 0x34: add ax, bx
    0x43,                                // inc bx
    0xE2, 0xFB,                          // loop 0x34
    0xEB, 0xF6,                          // jmp 0x31
    0x50,                                // 0x3B handler: push ax
    0xFF, 0x06, 0x00, 0x05,              // inc word [0x500]
    0xB0, 0x20, 0xE6, 0x20,              // non-specific end of interrupt
    0x58,                                // pop ax
    0xCF,                                // iret
};

std::vector<uint8_t> tick_loop_rom()
{
    std::vector<uint8_t> rom(kRomBytes, 0x90);
    std::memcpy(rom.data(), kTickLoop, sizeof kTickLoop);
    const uint8_t reset[] = {0xEA, 0x00, 0x00, 0x00, 0xFE};  // jmp far FE00:0000
    std::memcpy(rom.data() + 0x1FF0, reset, sizeof reset);
    return rom;
}

std::vector<uint8_t> read_rom(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() == kRomBytes ? bytes : std::vector<uint8_t>{};
}

enum class Machine { Bare, Chipset, Whole };

const char* machine_name(Machine machine)
{
    switch (machine) {
    case Machine::Bare:
        return "processor-and-memory";
    case Machine::Chipset:
        return "with-chipset";
    case Machine::Whole:
        return "whole-machine";
    }
    return "";
}

bool build(Machine machine, const std::vector<uint8_t>& rom)
{
    static const uint8_t disk_rom[1] = {0xCB};
    if (machine == Machine::Whole) {
        return machine_create(rom.data(), kRomBytes, disk_rom, sizeof disk_rom);
    }
    if (!pc_create() || bus_register(rom_create(kRomBase, rom.data(), kRomBytes), "bios") < 0) {
        return false;
    }
    if (machine == Machine::Chipset) {
        pc_register_chipset("chipset");
    }
    if (!pc_init()) {
        return false;
    }
    ppi_set_audio_rate(static_cast<PpiDevice*>(bus_find_class(DeviceClass::Keyboard)), 48000);
    return true;
}

// One frame of audio samples, each with its share of processor clocks.
void run_frame(Machine machine, double& budget)
{
    if (machine == Machine::Whole) {
        static int16_t samples[kSamplesPerFrame];
        machine_render_audio(samples, kSamplesPerFrame);
        return;
    }
    auto* ppi = static_cast<PpiDevice*>(bus_find_class(DeviceClass::Keyboard));
    for (int i = 0; i < kSamplesPerFrame; ++i) {
        budget += PC_CLOCK_HZ / 48000.0;
        if (budget >= 1.0) {
            budget -= cpu_run(static_cast<uint32_t>(budget));
        }
        benchmark::DoNotOptimize(ppi_speaker_sample(ppi));
    }
}

// The tick-loop guest's interrupt count at 0000:0500.
uint16_t guest_ticks()
{
    return static_cast<uint16_t>(bus_mem_read(0x500) | bus_mem_read(0x501) << 8);
}

void run_frames(benchmark::State& state, Machine machine, std::vector<uint8_t> rom)
{
    if (rom.empty()) {
        state.SkipWithError("ROM image not found");
        return;
    }
    if (!build(machine, rom)) {
        state.SkipWithError("machine not built");
        return;
    }
    double budget = 0.0;
    run_frame(machine, budget);  // past the set-up code
    const uint16_t ticks_before = guest_ticks();
    int64_t frames = 0;
    for (auto _ : state) {
        run_frame(machine, budget);
        ++frames;
    }
    const double emulated_seconds = static_cast<double>(frames) / kFramesPerSecond;
    state.counters["x_realtime"] = benchmark::Counter(emulated_seconds, benchmark::Counter::kIsRate);
    state.counters["guest_ticks_per_s"] =
        static_cast<uint16_t>(guest_ticks() - ticks_before) / (emulated_seconds > 0 ? emulated_seconds : 1.0);
    if (machine == Machine::Whole) {
        machine_stop();
    } else {
        pc_destroy();
    }
}

// The bookkeeping after each processor step with the chipset's timers live: the interval
// timer at the firmware's setting and the keyboard's millisecond.
void BM_TimerBookkeepingPerStep(benchmark::State& state)
{
    static const std::vector<uint8_t> rom = tick_loop_rom();
    build(Machine::Chipset, rom);
    for (uint8_t value : {0x36, 0x00}) {
        bus_io_write(value == 0x36 ? 0x43 : 0x40, value);
    }
    bus_io_write(0x40, 0x00);
    std::mt19937 random(7);
    std::array<uint32_t, 4096> steps{};
    for (uint32_t& step : steps) {
        step = 2 + random() % 29;  // the spread of 8088 instruction clocks
    }
    size_t next = 0;
    for (auto _ : state) {
        bus_tick_timers(steps[next++ & (steps.size() - 1)]);
    }
    pc_destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path workload =
        std::filesystem::absolute(argv[0]).parent_path() / ".." / ".." / "testasm" / "cpu_workload.bin";
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> programs = {{"tick-loop", tick_loop_rom()},
                                                                                {"cpu-workload", read_rom(workload)}};
    for (const auto& [program, rom] : programs) {
        for (Machine machine : {Machine::Bare, Machine::Chipset, Machine::Whole}) {
            const std::string name = "BM_Frames/" + program + "/" + machine_name(machine);
            benchmark::RegisterBenchmark(name.c_str(), run_frames, machine, rom)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("BM_TimerBookkeepingPerStep", BM_TimerBookkeepingPerStep);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
