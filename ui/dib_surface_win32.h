// The pixels of the 32-bit DIB section selected into a memory device context.
#pragma once

#include "ui/screen_layer.h"

#include <windows.h>

#include <optional>

// The DIB's pixels as rows from the top, after pending GDI drawing is flushed; nothing
// when the context holds another kind of bitmap.
std::optional<PixelSurface> dibSurface(HDC dc);
