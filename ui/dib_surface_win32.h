// 32-bit DIB sections: making one, and the pixels of one selected into a memory device
// context.
#pragma once

#include "ui/screen_layer.h"

#include <windows.h>

#include <cstdint>
#include <optional>

// The DIB's pixels as rows from the top, after pending GDI drawing is flushed; nothing
// when the context holds another kind of bitmap.
std::optional<PixelSurface> dibSurface(HDC dc);

// A 32-bit DIB section of the size (rows from the top unless bottomUp) and its pixels in
// *bits; nullptr when it cannot be made.
HBITMAP createDib32(HDC dc, int32_t width, int32_t height, void** bits, bool bottomUp = false);
