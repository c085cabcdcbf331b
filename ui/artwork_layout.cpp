/*
 * Maps art units to window pixels: forClient fixes one scale and offset, and the rectangles and
 * hit tests are derived from them.
 */
#include "ui/artwork_layout.h"

#include <algorithm>
#include <cmath>

ArtworkLayout ArtworkLayout::forClient(int32_t width, int32_t height)
{
    ArtworkLayout layout;
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    // The smaller ratio lets both dimensions fit: 3008 x 1046 gives scale 1 and offsetX 752. The
    // floor keeps the scale positive for an empty client area.
    layout.scale = std::max(std::min(w / kArtCanvasWidth, h / kArtCanvasHeight), 0.01f);
    layout.offsetX = (w - kArtCanvasWidth * layout.scale) * 0.5f;
    layout.offsetY = (h - kArtCanvasHeight * layout.scale) * 0.5f;
    return layout;
}

PixelRect ArtworkLayout::toWindowRect(float x, float y, float width, float height) const
{
    // std::lround rounds halves away from zero.
    auto map = [this](float value, float offset) { return static_cast<int32_t>(std::lround(value * scale + offset)); };
    // Edges are rounded, not sizes, so rectangles sharing an art edge also share a pixel edge.
    return {map(x, offsetX), map(y, offsetY), map(x + width, offsetX), map(y + height, offsetY)};
}

PixelRect ArtworkLayout::hotspotRect(int index) const
{
    // The empty rectangle contains no point.
    if (index < 0 || index >= static_cast<int>(kHotspotArt.size()))
        return {};
    return toWindowRect(kHotspotArt[static_cast<size_t>(index)]);
}

Hotspot ArtworkLayout::hitTest(int32_t x, int32_t y) const
{
    for (int i = 0; i < static_cast<int>(kHotspotArt.size()); ++i) {
        if (hotspotRect(i).contains(x, y))
            return static_cast<Hotspot>(i + 1);
    }
    return Hotspot::None;
}

PixelRect ArtworkLayout::viewport() const
{
    PixelRect area = toWindowRect(kScreenArt);
    // Whole units keep the ratio exact: a 100 x 80 area gives k = 25, hence 100 x 75.
    int32_t k = std::min(area.height() / 3, area.width() / 4);
    return {area.left, area.top, area.left + 4 * k, area.top + 3 * k};
}
