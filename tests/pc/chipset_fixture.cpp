/*
 * Builds a bus for a test, drives it with port scripts and logs interrupt requests. A test calls
 * new_bus, creates devices and the recorder, passes them to start_devices, then runs scripts. The
 * recorder's callback fills a file-level array that irq_clocks reads. A failed ASSERT leaves only
 * the helper it stands in, so the calling test carries on.
 */
#include "tests/pc/chipset_fixture.h"

#include "pc/pc.h"

#include <gtest/gtest.h>

static_assert(PC_CLOCK_HZ == 4772726, "tick_clock assumes the PC clock");

namespace chipset_test {

namespace {
std::vector<uint64_t> request_clocks[8];
}

IrqRecorder* irq_recorder_create()
{
    for (auto& clocks : request_clocks) {
        clocks.clear();
    }
    IrqRecorder* recorder = bus_new<IrqRecorder>();
    recorder->flags = DeviceClass::InterruptController;
    // The table is static because the recorder keeps only a pointer to it.
    static const DeviceOps recorder_ops = {.raise_irq = [](Device* device, int32_t line) {
        auto* self = static_cast<IrqRecorder*>(device);
        if (line >= 0 && line < 8) {
            ++self->raised[line];
            request_clocks[line].push_back(bus_clock_count());
        }
    }};
    recorder->ops = &recorder_ops;
    return recorder;
}

const std::vector<uint64_t>& irq_clocks(int32_t line)
{
    return request_clocks[line & 7];
}

void new_bus()
{
    ASSERT_TRUE(pc_create());
}

void start_devices(std::initializer_list<Device*> devices)
{
    for (Device* device : devices) {
        ASSERT_GE(bus_register(device, "chipset"), 0);
    }
    ASSERT_TRUE(bus_init_all());
    ASSERT_TRUE(bus_reset_all());
}

void run_clocks(uint64_t clocks, uint32_t step)
{
    while (clocks > 0) {
        // The last step is cut to what is left: 150 clocks in steps of 64 run as 64, 64 and 22. A
        // step of 0 would never end the loop.
        const uint32_t now = clocks < step ? static_cast<uint32_t>(clocks) : step;
        bus_tick_timers(now);
        clocks -= now;
    }
}

void run_script(const ScriptCase& script, const IrqRecorder* recorder)
{
    for (size_t i = 0; i < script.ops.size(); ++i) {
        const ScriptOp& op = script.ops[i];
        const std::string where = script.name + ", op " + std::to_string(i);
        switch (op.kind) {
        case ScriptOp::Kind::Write:
            bus_io_write(static_cast<uint16_t>(op.first), static_cast<uint8_t>(op.second));
            break;
        case ScriptOp::Kind::Read:
            EXPECT_EQ(bus_io_read(static_cast<uint16_t>(op.first)), op.second) << where;
            break;
        case ScriptOp::Kind::Clocks:
            run_clocks(op.first, 64);
            break;
        case ScriptOp::Kind::UntilTick: {
            const uint64_t target = tick_clock(op.first);
            // Ticks count from clock 0, so a target already passed would wrap the unsigned
            // subtraction below into a huge wait.
            ASSERT_GE(target, bus_clock_count()) << where;
            run_clocks(target - bus_clock_count(), 64);
            break;
        }
        case ScriptOp::Kind::Raise:
            bus_raise_irq(static_cast<int32_t>(op.first));
            break;
        case ScriptOp::Kind::Ack:
            EXPECT_EQ(bus_int_ack(), op.second) << where;
            break;
        case ScriptOp::Kind::Intr:
            EXPECT_EQ(bus_intr_asserted(), op.second != 0) << where;
            break;
        case ScriptOp::Kind::Raised:
            ASSERT_NE(recorder, nullptr) << where;
            EXPECT_EQ(recorder->raised[op.first], static_cast<uint64_t>(op.second)) << where;
            break;
        }
    }
}

}  // namespace chipset_test
