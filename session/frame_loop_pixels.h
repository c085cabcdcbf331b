// Whether the frame loop's new picture equals the one it published, compared in blocks
// the compiler can vectorise: the C library's memcmp may go byte by byte, and a frame is
// half a megabyte compared sixty times a second.
#pragma once

#include <cstddef>
#include <cstdint>

bool samePixels(const uint32_t* a, const uint32_t* b, size_t count);
