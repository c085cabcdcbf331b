/*
 * Fills memory deterministically: the same seed gives the same bytes on every run.
 */
#include "pc/util.h"

void util_fill_pattern(uint8_t* buffer, size_t length, uint32_t seed)
{
    uint32_t x = seed;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        buffer[i] = static_cast<uint8_t>(x >> 16);
    }
}
