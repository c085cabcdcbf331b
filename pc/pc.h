// The machine layer: creates, initialises, resets and destroys the emulated PC on
// the device bus. The device registrations between pc_create and pc_init are the
// machine interface's.
#pragma once

#include "pc/cpu/cpu.h"

#include <cstdint>

constexpr uint32_t PC_CLOCK_HZ = 4772726;

// Resets the bus, registers Main Memory as device 0, sets the clock to 4,772,726 Hz.
bool pc_create();
// Every device's init, every device's reset, the processor reset.
bool pc_init();
// Every device's reset, then the processor's (not when a device reset fails).
bool pc_reset();
void pc_destroy();
