/*
 * Divides the number of whole periods between the first and last rising crossings by their
 * distance, so partial periods at the ends don't count.
 */
#include "tests/support/tone_frequency.h"

namespace testsupport {

double toneFrequencyHz(const std::vector<int16_t>& samples, size_t first, size_t count, double rateHz)
{
    std::vector<double> crossings;
    for (size_t i = first + 1; i < first + count && i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Samples -100 and 300 cross at i - 1 + 0.25.
            crossings.push_back(static_cast<double>(i - 1) +
                                -samples[i - 1] / static_cast<double>(samples[i] - samples[i - 1]));
        }
    }
    if (crossings.size() < 2) {
        return 0.0;
    }
    return static_cast<double>(crossings.size() - 1) * rateHz / (crossings.back() - crossings.front());
}

}  // namespace testsupport
