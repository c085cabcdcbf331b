/*
 * Does its geometry in whole pixels, so the 4:3 test has no rounding tolerance.
 */
#include "selftest/window_geometry.h"

bool isFourByThree(const PixelRect& viewport)
{
    // 640 by 480 passes with 1920 on both sides; 641 by 480 fails.
    return viewport.width() > 0 && 3 * viewport.width() == 4 * viewport.height();
}

ClientPoint hotspotCentre(const ArtworkLayout& layout, Hotspot hotspot)
{
    // Hotspot value 1 uses rectangle 0.
    const PixelRect rect = layout.hotspotRect(static_cast<int>(hotspot) - 1);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}
