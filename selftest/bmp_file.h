// Window captures as Windows bitmap files: a 14-byte file header, the 40-byte info header
// of a 32-bit top-down DIB (height negative, BI_RGB), then the pixels row by row from the
// top, each as blue, green, red and the fourth byte as painted.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kBmpHeaderBytes = 54;

// pixels: width x height values 0xAARRGGBB, rows from the top.
std::vector<uint8_t> bmpFileBytes(int32_t width, int32_t height, const uint32_t* pixels);
