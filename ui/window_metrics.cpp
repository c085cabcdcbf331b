/*
 * Computes window sizes and overlay rectangles by plain arithmetic, keeping no state. Apart from
 * the first window size, which is in raw pixels, each distance passes through dpiScaled before it
 * is added to an edge of the given rectangle.
 */
#include "ui/window_metrics.h"

#include <algorithm>

PixelSize initialWindowSize(int32_t screenWidth, int32_t screenHeight)
{
    // A 1920 x 1080 screen gives 1440 x 990: the width meets its cap, the height does not.
    return {std::min(screenWidth - 60, 1440), std::min(screenHeight - 90, 1080)};
}

PixelSize minimumWindowSize(uint32_t dpi)
{
    return {dpiScaled(900, dpi), dpiScaled(680, dpi)};
}

int32_t dpiScaled(int32_t value, uint32_t dpi)
{
    int64_t product = static_cast<int64_t>(value) * dpi;
    // Division truncates towards zero, so a negative product is negated, rounded and negated back:
    // -2 at 120 dpi is -2.5 and gives -3, mirroring 2 and 3.
    int64_t rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
    return static_cast<int32_t>(rounded);
}

PixelRect bayLabelRect(const PixelRect& bay, uint32_t dpi)
{
    return {bay.left + dpiScaled(7, dpi), bay.bottom - dpiScaled(15, dpi), bay.right - dpiScaled(7, dpi), bay.bottom};
}

PausedBanner pausedBannerRects(const PixelRect& viewport, uint32_t dpi)
{
    PausedBanner rects;
    int32_t margin = dpiScaled(12, dpi);
    // At 96 dpi the banner is 76 pixels high, and the title bar ends 34 below its top, which
    // leaves 42 for the message.
    rects.banner = {viewport.left + margin, viewport.bottom - dpiScaled(88, dpi), viewport.right - margin,
                    viewport.bottom - margin};
    int32_t inset = dpiScaled(8, dpi);
    rects.titleBar = {rects.banner.left + inset, rects.banner.top + inset, rects.banner.right - inset,
                      rects.banner.top + inset + dpiScaled(26, dpi)};
    rects.titleText = rects.titleBar;
    rects.titleText.left += dpiScaled(4, dpi);
    rects.message = {rects.banner.left + margin, rects.titleBar.bottom, rects.banner.right - margin,
                     rects.banner.bottom};
    return rects;
}

PixelRect errorBoxRect(const PixelRect& viewport, uint32_t dpi)
{
    int32_t inset = dpiScaled(25, dpi);
    return {viewport.left + inset, viewport.top + inset, viewport.right - inset, viewport.bottom - inset};
}

PixelRect dropStripRect(const PixelRect& target, uint32_t dpi)
{
    return {target.left, target.top, target.right, target.top + dpiScaled(28, dpi)};
}
