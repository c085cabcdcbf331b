// Shared pieces of the chipset device tests: a bus built from Main Memory and the
// devices under test, an interrupt controller stand-in that records every request, and
// port scripts (writes, reads with their expected answers, time, interrupt checks).
#pragma once

#include "pc/bus.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace chipset_test {

// Takes the interrupt controller's place and counts the requests on each line.
struct IrqRecorder : Device {
    uint64_t raised[8] = {};
};

// A new recorder; it also clears the request clocks below.
IrqRecorder* irq_recorder_create();
// The emulated clock (bus_clock_count) of each request on the line since the last
// irq_recorder_create.
const std::vector<uint64_t>& irq_clocks(int32_t line);

// A fresh bus at the PC clock with Main Memory as device 0; time starts at clock 0.
// Devices are created after it (it rewinds the arena).
void new_bus();
// Registers the devices in this order, then runs every init and reset.
void start_devices(std::initializer_list<Device*> devices);

// Advances emulated time by clocks, in steps of at most step clocks.
void run_clocks(uint64_t clocks, uint32_t step);

// The first clock count by which `tick` timer ticks (1,193,181 a second) have passed at
// the PC clock rate.
constexpr uint64_t tick_clock(uint64_t tick)
{
    return (tick * 4772726 + 1193180) / 1193181;
}

// One step of a port script.
struct ScriptOp {
    enum class Kind { Write, Read, Clocks, UntilTick, Raise, Ack, Raised, Intr };
    Kind kind;
    uint32_t first;  // port, clocks, line
    int64_t second;  // value, expected value, expected vector or count
};
constexpr ScriptOp out(uint16_t port, uint8_t value)
{
    return {ScriptOp::Kind::Write, port, value};
}
constexpr ScriptOp in(uint16_t port, uint8_t expected)
{
    return {ScriptOp::Kind::Read, port, expected};
}
constexpr ScriptOp wait_clocks(uint32_t clocks)
{
    return {ScriptOp::Kind::Clocks, clocks, 0};
}
constexpr ScriptOp wait_ms(uint32_t ms)
{
    return {ScriptOp::Kind::Clocks, ms * 4773u, 0};  // a little over each millisecond
}
// Runs time on until tick_clock(tick) (counted from clock 0).
constexpr ScriptOp until_tick(uint32_t tick)
{
    return {ScriptOp::Kind::UntilTick, tick, 0};
}
// bus_raise_irq(line).
constexpr ScriptOp raise_line(int32_t line)
{
    return {ScriptOp::Kind::Raise, static_cast<uint32_t>(line), 0};
}
// bus_int_ack() answers the expected vector (-1: none).
constexpr ScriptOp ack(int32_t expected)
{
    return {ScriptOp::Kind::Ack, 0, expected};
}
// The processor's INTR input is (1) or is not (0) asserted.
constexpr ScriptOp intr(bool asserted)
{
    return {ScriptOp::Kind::Intr, 0, asserted ? 1 : 0};
}
// The recorder has seen this many requests on the line so far.
constexpr ScriptOp raised(int32_t line, int64_t count)
{
    return {ScriptOp::Kind::Raised, static_cast<uint32_t>(line), count};
}

struct ScriptCase {
    std::string name;
    std::vector<ScriptOp> ops;
};

// Runs the ops in order, reporting each failed expectation with the case name and the
// op's position. recorder may be null when no op checks requests.
void run_script(const ScriptCase& script, const IrqRecorder* recorder);

}  // namespace chipset_test
