// Cost of the chipset in a running machine: the processor runs a busy loop from a small
// ROM while the interval timer ticks the guest at 18.2 Hz through the interrupt
// controller, and the speaker is sampled at 48 kHz, as the machine interface does.
// Reports emulated seconds per real second (x_realtime) with and without the chipset,
// the same in the whole machine with every device, and the bare cost of a processor
// step's timer bookkeeping.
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
#include <random>

namespace {

constexpr uint32_t kRomBase = 0xFE000;
constexpr uint32_t kRomBytes = 8192;
constexpr int kSamplesPerFrame = 800;
constexpr double kFramesPerSecond = 60.0;

// Loaded at FE00:0000: sets INT 8 to the handler, programs the interrupt controller
// (base 8, only line 0 open) and timer channel 0 (mode 3, count 0), then loops on
// ADD/INC/LOOP forever. The handler counts ticks at 0000:0500 and ends the interrupt.
constexpr uint8_t kProgram[] = {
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

const std::array<uint8_t, kRomBytes>& rom_image()
{
    static const std::array<uint8_t, kRomBytes> image = [] {
        std::array<uint8_t, kRomBytes> bytes{};
        bytes.fill(0x90);
        std::memcpy(bytes.data(), kProgram, sizeof kProgram);
        const uint8_t reset[] = {0xEA, 0x00, 0x00, 0x00, 0xFE};  // jmp far FE00:0000
        std::memcpy(bytes.data() + 0x1FF0, reset, sizeof reset);
        return bytes;
    }();
    return image;
}

PpiDevice* build_machine(bool chipset)
{
    if (!pc_create()) {
        return nullptr;
    }
    bus_register(rom_create(kRomBase, rom_image().data(), kRomBytes), "bios");
    if (chipset) {
        pc_register_chipset("chipset");
    }
    if (!pc_init()) {
        return nullptr;
    }
    auto* ppi = static_cast<PpiDevice*>(bus_find_class(DeviceClass::Keyboard));
    ppi_set_audio_rate(ppi, 48000);
    return ppi;
}

// The guest's tick counter at 0000:0500.
uint16_t tick_count()
{
    return static_cast<uint16_t>(bus_mem_read(0x500) | bus_mem_read(0x501) << 8);
}

// One frame as the machine interface runs it: a clock budget per audio sample.
void run_frame(PpiDevice* ppi, double& budget)
{
    for (int i = 0; i < kSamplesPerFrame; ++i) {
        budget += PC_CLOCK_HZ / 48000.0;
        if (budget >= 1.0) {
            budget -= pc_run(static_cast<uint32_t>(budget));
        }
        benchmark::DoNotOptimize(ppi_speaker_sample(ppi));
    }
}

void BM_MachineFrames(benchmark::State& state)
{
    const bool chipset = state.range(0) != 0;
    PpiDevice* ppi = build_machine(chipset);
    double budget = 0.0;
    run_frame(ppi, budget);  // past the set-up code
    const uint16_t ticks_before = tick_count();
    int64_t frames = 0;
    for (auto _ : state) {
        run_frame(ppi, budget);
        ++frames;
    }
    const double emulated_seconds = static_cast<double>(frames) / kFramesPerSecond;
    state.counters["x_realtime"] = benchmark::Counter(emulated_seconds, benchmark::Counter::kIsRate);
    state.counters["guest_ticks_per_s"] =
        static_cast<uint16_t>(tick_count() - ticks_before) / (emulated_seconds > 0 ? emulated_seconds : 1.0);
    state.SetLabel(chipset ? "with chipset" : "processor and memory only");
    pc_destroy();
}
BENCHMARK(BM_MachineFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same guest program in the whole machine, every device registered, run through the
// machine interface one frame of 800 samples at a time.
void BM_WholeMachineFrames(benchmark::State& state)
{
    static const uint8_t disk_rom[1] = {0xCB};
    if (!machine_create(rom_image().data(), kRomBytes, disk_rom, sizeof disk_rom)) {
        state.SkipWithError("machine_create failed");
        return;
    }
    int16_t samples[kSamplesPerFrame];
    machine_render_audio(samples, kSamplesPerFrame);
    const uint16_t ticks_before = tick_count();
    int64_t frames = 0;
    for (auto _ : state) {
        machine_render_audio(samples, kSamplesPerFrame);
        ++frames;
    }
    const double emulated_seconds = static_cast<double>(frames) / kFramesPerSecond;
    state.counters["x_realtime"] = benchmark::Counter(emulated_seconds, benchmark::Counter::kIsRate);
    state.counters["guest_ticks_per_s"] =
        static_cast<uint16_t>(tick_count() - ticks_before) / (emulated_seconds > 0 ? emulated_seconds : 1.0);
    machine_stop();
}
BENCHMARK(BM_WholeMachineFrames)->Unit(benchmark::kMicrosecond);

// The bookkeeping after each processor step with the chipset's timers live: the interval
// timer at the firmware's setting and the keyboard's millisecond.
void BM_TimerBookkeepingPerStep(benchmark::State& state)
{
    build_machine(true);
    const uint8_t program[] = {0x36, 0x00, 0x00};
    bus_io_write(0x43, program[0]);
    bus_io_write(0x40, program[1]);
    bus_io_write(0x40, program[2]);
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
BENCHMARK(BM_TimerBookkeepingPerStep);

}  // namespace

BENCHMARK_MAIN();
