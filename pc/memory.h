// Main Memory (1 MB of RAM, the default owner of every paragraph) and the
// read-only memory devices that present firmware images.
#pragma once

#include "pc/bus.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t RAM_BYTES = 0x100000;
constexpr uint32_t RAM_FILL_SEED = 0xDEADBEEF;

struct RamDevice : Device {
    uint8_t memory[RAM_BYTES] = {};
};

struct RomDevice : Device {
    uint32_t base = 0;              // physical address of the first byte
    const uint8_t* data = nullptr;  // the caller's image, not a copy
    uint32_t size = 0;
};

// Fills the buffer with the power-on pattern of memory (RAM and video memory alike): per
// byte, x = x * 1103515245 + 12345 (mod 2^32, x starting at the seed) and the byte is
// bits 16-23 of the new x.
void memory_fill_pattern(uint8_t* buffer, size_t length, uint32_t seed);

// Main Memory from the arena. Its init maps the whole address space to itself and
// fills the memory with the power-on pattern; memory survives resets.
RamDevice* ram_create();

// A ROM presenting size bytes at base. Its init fails without data or size; writes are
// ignored, and addresses past the image inside its last paragraph read 0xFF.
RomDevice* rom_create(uint32_t base, const uint8_t* data, uint32_t size);
