/*
 * Judges a frame by counting lit pixels; the top byte is masked off, so 0xFF000000 counts as
 * black.
 */
#include "selftest/guest_frame.h"

#include <algorithm>

size_t litGuestPixels(const std::vector<uint32_t>& frame)
{
    return static_cast<size_t>(
        std::count_if(frame.begin(), frame.end(), [](uint32_t pixel) { return (pixel & 0x00FFFFFFu) != 0; }));
}

bool guestFrameIsBlank(const std::vector<uint32_t>& frame)
{
    return litGuestPixels(frame) < kMinLitGuestPixels;
}
