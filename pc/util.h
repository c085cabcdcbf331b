// Small helpers of the emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the buffer with the power-on pattern of memory: per byte, x = x * 1103515245 + 12345
// (mod 2^32, x starting at the seed) and the byte is bits 16-23 of the new x.
void util_fill_pattern(uint8_t* buffer, size_t length, uint32_t seed);
