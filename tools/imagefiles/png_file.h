// 8-bit RGB PNG files from and to 32-bit 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imagefiles {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // row-major, 0x00RRGGBB
};

// Writes the pixels (stride = width). False on an I/O error.
bool writePng(const std::filesystem::path& path, const uint32_t* pixels, uint32_t width, uint32_t height);

// Reads an 8-bit RGB or RGBA, non-interlaced PNG (alpha dropped). False with a reason otherwise.
bool readPng(const std::filesystem::path& path, Image& image, std::string& error);

}  // namespace imagefiles
