// Test machine for the processor: Main Memory, a fake interrupt controller and a port
// recorder on the bus; code is written at CS:IP and run step by step.
#pragma once

#include "pc/bus.h"
#include "pc/cpu/cpu.h"
#include "pc/cpu/cpu_internal.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Interrupt controller stand-in: offers one vector until acknowledged.
struct FakePic : Device {
    int32_t pending = -1;
    int32_t acknowledged = 0;
    uint64_t last_ack_clock = 0;  // bus_clock_count() at the last acknowledge
};

// Records port accesses on the ports it claims; reads answer low byte of the port.
struct PortRecorder : Device {
    std::vector<uint16_t>* reads = nullptr;
    std::vector<std::pair<uint16_t, uint8_t>>* writes = nullptr;
};

class CpuTest : public ::testing::Test {
protected:
    static constexpr uint16_t kCodeSegment = 0x1000;
    static constexpr uint16_t kCodeOffset = 0x0100;
    static constexpr uint16_t kStackSegment = 0x2000;
    static constexpr uint16_t kStackTop = 0x0100;
    static constexpr uint16_t kDataSegment = 0x3000;
    static constexpr uint16_t kExtraSegment = 0x4000;
    static constexpr uint16_t kHandlerSegment = 0x0500;

    void SetUp() override;
    void TearDown() override;

    // Writes bytes at CS:IP (the next instruction).
    void code(const std::vector<uint8_t>& bytes);
    void code_at(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& bytes);
    // Points the vector at kHandlerSegment:offset, where an IRET waits.
    void install_handler(uint8_t vector, uint16_t offset);

    uint8_t mem8(uint16_t segment, uint16_t offset);
    uint16_t mem16(uint16_t segment, uint16_t offset);
    void set_mem8(uint16_t segment, uint16_t offset, uint8_t value);
    void set_mem16(uint16_t segment, uint16_t offset, uint16_t value);

    uint32_t step() { return cpu_step(); }
    // Steps until a repeated string instruction has finished; the clocks of all steps.
    uint32_t run_instruction();
    // Empties the prefetch queue (as after a jump).
    void flush_queue();
    uint32_t queue_length() { return cpu.queue_length; }

    CpuRegisters& r = *cpu_registers();
    FakePic* pic = nullptr;
    std::vector<uint16_t> port_reads;
    std::vector<std::pair<uint16_t, uint8_t>> port_writes;
};
