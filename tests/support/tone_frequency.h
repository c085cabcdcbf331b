// Frequency of a tone in audio samples, for the speaker tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Frequency in Hz of samples[first, first + count) from their rising zero crossings,
// placed between samples by linear interpolation; 0 with fewer than two crossings.
double toneFrequencyHz(const std::vector<int16_t>& samples, size_t first, size_t count, double rateHz);

}  // namespace testsupport
