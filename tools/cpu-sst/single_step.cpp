/*
 * Plays one recorded processor test at a time: writes its starting bytes and registers, steps the
 * processor until the instruction is over, then lists every difference from the expected end
 * state. sst_prepare_machine must run first, since each test counts on finding zeroed memory and
 * clears the bytes it lists when done. The machine is shared by all tests, so they cannot run side
 * by side.
 */
#include "tools/cpu-sst/single_step.h"

#include "pc/bus.h"
#include "pc/cpu/cpu.h"
#include "pc/pc.h"

#include <cstdio>
#include <stdexcept>

namespace {

// A repeated string instruction with CX up to 0xFFFF, one step per element.
constexpr int kMaxStepsPerTest = 0x20000;

// Pairs a name in the test's "regs" object with a member pointer, so one loop can load all the
// registers and another compare them.
struct RegisterField {
    const char* name;
    uint16_t CpuRegisters::*field;
};

constexpr RegisterField kRegisters[] = {
    {"ax", &CpuRegisters::ax}, {"bx", &CpuRegisters::bx},       {"cx", &CpuRegisters::cx}, {"dx", &CpuRegisters::dx},
    {"cs", &CpuRegisters::cs}, {"ss", &CpuRegisters::ss},       {"ds", &CpuRegisters::ds}, {"es", &CpuRegisters::es},
    {"sp", &CpuRegisters::sp}, {"bp", &CpuRegisters::bp},       {"si", &CpuRegisters::si}, {"di", &CpuRegisters::di},
    {"ip", &CpuRegisters::ip}, {"flags", &CpuRegisters::flags},
};

uint32_t as_u32(const JsonValue& value)
{
    if (value.kind != JsonValue::Kind::Number) {
        throw std::runtime_error("number expected");
    }
    return static_cast<uint32_t>(value.number);
}

// The action is a plain function pointer, so the lambdas passed in cannot capture anything.
void for_each_byte(const JsonValue& state, void (*action)(uint32_t address, uint8_t value))
{
    for (const JsonValue& entry : state.at("ram").items) {
        if (entry.items.size() != 2) {
            throw std::runtime_error("ram entry must be [address, byte]");
        }
        action(as_u32(entry.items[0]), static_cast<uint8_t>(as_u32(entry.items[1])));
    }
}

// Pads with zeros to at least the given digits: hex(0x1F, 4) gives "001F".
std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace

void sst_prepare_machine()
{
    if (!pc_create() || !pc_init()) {
        throw std::runtime_error("cannot build the machine");
    }
    // Covers the 1 MB from 0 to 0xFFFFF.
    for (uint32_t address = 0; address < 0x100000; ++address) {
        bus_mem_write(address, 0);
    }
}

std::string sst_run_test(const JsonValue& test, uint16_t flags_mask)
{
    const JsonValue& initial = test.at("initial");
    const JsonValue& final_state = test.at("final");
    for_each_byte(initial, [](uint32_t address, uint8_t value) { bus_mem_write(address, value); });

    // The reset comes before the registers are loaded, so that the test's values are the last ones
    // written.
    cpu_reset();
    CpuRegisters* regs = cpu_registers();
    const JsonValue& initial_regs = initial.at("regs");
    for (const RegisterField& reg : kRegisters) {
        regs->*reg.field = static_cast<uint16_t>(as_u32(initial_regs.at(reg.name)));
    }

    int steps = 0;
    // Steps at least once, and goes on while a repeat is active or the processor is halted. The
    // count stops it after 0x20000 (131072) steps, above the 65535 elements CX can ask for.
    do {
        cpu_step();
    } while ((cpu_repeat_active() || cpu_halted()) && ++steps < kMaxStepsPerTest);

    std::string differences;
    const JsonValue& final_regs = final_state.at("regs");
    for (const RegisterField& reg : kRegisters) {
        const JsonValue* changed = final_regs.find(reg.name);
        // A register absent from the final state is expected to keep its initial value.
        uint16_t expected = static_cast<uint16_t>(as_u32(changed ? *changed : initial_regs.at(reg.name)));
        uint16_t actual = regs->*reg.field;
        if (reg.field == &CpuRegisters::flags) {
            // Both sides are masked, so flag bits outside flags_mask can never cause a difference.
            // With mask 0x00FF, 0xF002 and 0x0002 compare equal.
            expected &= flags_mask;
            actual &= flags_mask;
        }
        if (expected != actual) {
            differences += std::string(" ") + reg.name + "=" + hex(actual, 4) + " expected " + hex(expected, 4);
        }
    }
    for (const JsonValue& entry : final_state.at("ram").items) {
        const uint32_t address = as_u32(entry.items.at(0));
        const uint8_t expected = static_cast<uint8_t>(as_u32(entry.items.at(1)));
        const uint8_t actual = bus_mem_read(address);
        if (expected != actual) {
            differences += " [" + hex(address, 5) + "]=" + hex(actual, 2) + " expected " + hex(expected, 2);
        }
    }

    // Back to zero for the next test.
    for_each_byte(initial, [](uint32_t address, uint8_t) { bus_mem_write(address, 0); });
    // The final list can name addresses that the initial one does not, so both are cleared.
    for_each_byte(final_state, [](uint32_t address, uint8_t) { bus_mem_write(address, 0); });
    return differences;
}
