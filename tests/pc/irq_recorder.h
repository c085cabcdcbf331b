// A stand-in interrupt controller that records every request on an interrupt line.
#pragma once

#include "pc/bus.h"

#include <cstdint>
#include <vector>

namespace testsupport {

struct IrqRecorder : Device {
    std::vector<int32_t>* raised = nullptr;
};

// Registers a recorder (before bus_init_all) that appends each raised line to *raised.
inline IrqRecorder* register_irq_recorder(std::vector<int32_t>* raised)
{
    IrqRecorder* recorder = bus_new<IrqRecorder>();
    recorder->flags = DeviceClass::InterruptController;
    recorder->raised = raised;
    static const DeviceOps recorder_ops = {
        .raise_irq = [](Device* device, int32_t line) { static_cast<IrqRecorder*>(device)->raised->push_back(line); }};
    recorder->ops = &recorder_ops;
    bus_register(recorder, "irq recorder");
    return recorder;
}

}  // namespace testsupport
