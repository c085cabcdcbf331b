// Whether a capture shows the guest's display. Judged from the guest frame itself, never
// from the painted window: black guest pixels are transparent there, and the monitor
// glass under them is not black, so a blank screen would still look lit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr char kCaptureBlank[] = "Captured DOS display is blank";

// Fewer lit pixels than this is a blank screen: a blinking cursor alone stays below it,
// the DOS prompt alone lies above it.
inline constexpr size_t kMinLitGuestPixels = 40;

// Guest pixels (0x00RRGGBB) whose colour bits are not all zero.
size_t litGuestPixels(const std::vector<uint32_t>& frame);
bool guestFrameIsBlank(const std::vector<uint32_t>& frame);
