/*
 * Compares two pixel arrays by gathering XOR differences, tested once per 256 pixels so that a
 * mismatch ends early.
 */
#include "session/frame_loop_pixels.h"

namespace {

constexpr size_t kBlockPixels = 256;

}  // namespace

bool samePixels(const uint32_t* a, const uint32_t* b, size_t count)
{
    size_t i = 0;
    for (; i + kBlockPixels <= count; i += kBlockPixels) {
        uint32_t differ = 0;
        for (size_t j = i; j < i + kBlockPixels; ++j)
            differ |= a[j] ^ b[j];
        if (differ != 0)
            return false;
    }
    // The tail: 600 pixels leave 88 here.
    uint32_t differ = 0;
    for (; i < count; ++i)
        differ |= a[i] ^ b[i];
    return differ == 0;
}
