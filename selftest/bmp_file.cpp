/*
 * Builds a whole bitmap file in memory by appending header fields in file order, then the pixels.
 * The put helpers write low byte first whatever the host's byte order. No row padding is needed,
 * as 4-byte pixels keep rows aligned.
 */
#include "selftest/bmp_file.h"

namespace {

constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint16_t kPlanes = 1;
constexpr uint16_t kBitsPerPixel = 32;
constexpr uint32_t kBiRgb = 0;

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> bmpFileBytes(int32_t width, int32_t height, const uint32_t* pixels)
{
    // Widened before multiplying so the product cannot overflow 32 bits. A zero or negative side
    // gives 0: headers only, and pixels is not read.
    const uint64_t count = width > 0 && height > 0 ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 0;
    std::vector<uint8_t> out;
    out.reserve(kBmpHeaderBytes + count * 4);
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<uint32_t>(count * 4 + kBmpHeaderBytes));
    put16(out, 0);
    put16(out, 0);
    put32(out, kBmpHeaderBytes);

    put32(out, kInfoHeaderBytes);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(-height));  // negative: rows from the top
    put16(out, kPlanes);
    put16(out, kBitsPerPixel);
    put32(out, kBiRgb);
    for (int field = 0; field < 5; ++field)  // image size, resolutions, palette counts
        put32(out, 0);

    // Low byte first turns 0xAARRGGBB into blue, green, red, alpha.
    for (uint64_t i = 0; i < count; ++i)
        put32(out, pixels[i]);
    return out;
}
