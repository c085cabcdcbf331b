// Cost of the colour adapter over one emulated second, stepped like a processor (12-clock
// steps), against the same stepping with no adapter: text at rest (only the blink),
// text output (a character every 1,000 clocks), graphics at rest, and graphics drawing
// (a byte every 100 clocks).
#include "pc/cga.h"
#include "pc/pc.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr uint32_t kStepClocks = 12;

uint32_t frame[640 * 700];

void ignore_size(uint32_t, uint32_t)
{
}

enum class Load { TextAtRest, TextOutput, GraphicsAtRest, GraphicsDrawing };

void build(bool with_adapter, Load load)
{
    HostDisplay display;
    display.pixels = frame;
    display.set_size = ignore_size;
    pc_create();
    if (with_adapter) {
        bus_register(cga_create(&display), "cga");
    }
    pc_init();
    if (load == Load::GraphicsAtRest || load == Load::GraphicsDrawing) {
        bus_io_write(CGA_PORT_MODE, 0x0A);
    }
}

void run_one_second(Load load)
{
    uint32_t since_write = 0;
    uint32_t offset = 0;
    const uint32_t write_every = load == Load::TextOutput ? 1000 : load == Load::GraphicsDrawing ? 100 : 0;
    for (uint32_t clocks = 0; clocks < PC_CLOCK_HZ; clocks += kStepClocks) {
        bus_tick_timers(kStepClocks);
        if (write_every != 0 && (since_write += kStepClocks) >= write_every) {
            since_write = 0;
            offset = (offset + 2) % 4000;
            bus_mem_write(CGA_MEM_FIRST + offset * (load == Load::GraphicsDrawing ? 4 : 1),
                          static_cast<uint8_t>(offset));
        }
    }
}

struct Case {
    const char* label;
    bool with_adapter;
    Load load;
};

const Case kCases[] = {
    {"no adapter", false, Load::TextAtRest},           {"text at rest", true, Load::TextAtRest},
    {"text output", true, Load::TextOutput},           {"graphics at rest", true, Load::GraphicsAtRest},
    {"graphics drawing", true, Load::GraphicsDrawing},
};

// One function for every case, chosen at run time, so that all share the same loop code.
void emulated_second(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.label);
    build(c.with_adapter, c.load);
    for (auto _ : state) {
        run_one_second(c.load);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    pc_destroy();
}

BENCHMARK(emulated_second)->DenseRange(0, sizeof kCases / sizeof kCases[0] - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
