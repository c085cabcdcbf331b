// Processor fuzz target: arbitrary bytes as registers and code in a machine of Main
// Memory alone; a bounded run must neither crash nor misbehave under the sanitizers.
#include "pc/bus.h"
#include "pc/cpu/cpu.h"
#include "pc/pc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kRegisterBytes = sizeof(CpuRegisters);
constexpr uint32_t kRunClocks = 20000;

bool build_machine()
{
    return pc_create() && pc_init();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = build_machine();
    if (!built || size < kRegisterBytes) {
        return 0;
    }
    cpu_reset();
    CpuRegisters* regs = cpu_registers();
    std::memcpy(regs, data, kRegisterBytes);
    regs->flags = static_cast<uint16_t>((regs->flags & CPU_FLAGS_WRITABLE) | CPU_FLAGS_FIXED);
    // The code goes at CS:IP, and the same bytes again at the interrupt vectors so that
    // traps and divide errors land somewhere deterministic.
    const uint32_t code = (static_cast<uint32_t>(regs->cs) << 4) + regs->ip;
    for (size_t i = kRegisterBytes; i < size; ++i) {
        bus_mem_write(code + static_cast<uint32_t>(i - kRegisterBytes), data[i]);
        bus_mem_write(static_cast<uint32_t>(i - kRegisterBytes) & 0x3FF, data[i]);
    }
    cpu_run(kRunClocks);
    return 0;
}
