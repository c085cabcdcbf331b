// Window and overlay sizes in pixels: the first window size from the screen size, sizes
// given at 96 dpi scaled to the window's dpi, and the rectangles of the overlays drawn
// over the screen viewport.
#pragma once

#include "ui/artwork_layout.h"

#include <cstdint>

struct PixelSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The first window: 60 and 90 pixels less than the screen, at most 1440 x 1080.
PixelSize initialWindowSize(int32_t screenWidth, int32_t screenHeight);
// The smallest size the user can drag the window to.
PixelSize minimumWindowSize(uint32_t dpi);

// value x dpi / 96 rounded to the nearest integer, halves away from zero (as MulDiv).
int32_t dpiScaled(int32_t value, uint32_t dpi);

// The label under a drive bay, inside the bay's bottom edge.
PixelRect bayLabelRect(const PixelRect& bay, uint32_t dpi);

// The paused banner near the bottom of the viewport, its blue title bar, and the area
// of its message below the title bar.
struct PausedBanner {
    PixelRect banner;
    PixelRect titleBar;
    PixelRect titleText;
    PixelRect message;
};
PausedBanner pausedBannerRects(const PixelRect& viewport, uint32_t dpi);

// The fatal-error box: the viewport shrunk on every side.
PixelRect errorBoxRect(const PixelRect& viewport, uint32_t dpi);

// The strip at the top of a drop target that names what a drop does there.
PixelRect dropStripRect(const PixelRect& target, uint32_t dpi);
