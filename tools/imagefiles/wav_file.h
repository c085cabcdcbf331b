// 16-bit mono PCM WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace imagefiles {

bool writeWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, uint32_t rateHz);

}  // namespace imagefiles
