/*
 * Keeps the latest valid frame and works out which of its pixels differ from the frame before.
 * Each accepted frame adds its differing rectangle to a pending area, which grows until the
 * painter clears it.
 */
#include "ui/screen_frame.h"

#include <algorithm>
#include <utility>

namespace {

bool isEmpty(const PixelRect& rect)
{
    return rect.width() <= 0 || rect.height() <= 0;
}

PixelRect unite(const PixelRect& a, const PixelRect& b)
{
    // An empty rectangle must not take part: joining {0, 0, 0, 0} with {100, 50, 108, 66} by min
    // and max would stretch the result to the origin.
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

PixelRect differingArea(const uint32_t* a, const uint32_t* b, int32_t width, int32_t height)
{
    // Starts inside out, so the first differing row sets every edge.
    PixelRect area{width, height, 0, 0};
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* rowA = a + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint32_t* rowB = b + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Also guarantees that the two scans below stop, since the row holds at least one
        // difference.
        if (std::equal(rowA, rowA + width, rowB))
            continue;
        int32_t first = 0;
        while (rowA[first] == rowB[first])
            ++first;
        // Exclusive end: differences in columns 2 and 5 give first 2 and end 6.
        int32_t end = width;
        while (rowA[end - 1] == rowB[end - 1])
            --end;
        area = {std::min(area.left, first), std::min(area.top, y), std::max(area.right, end), y + 1};
    }
    return isEmpty(area) ? PixelRect{} : area;
}

bool ScreenFrame::take(const MachineStatus& status)
{
    if (status.framePixels.empty()) {
        const bool changed = !pixels_.empty();
        pixels_ = FramePixels{};
        width_ = height_ = 0;
        changed_ = {};
        return changed;
    }
    const uint64_t expected = static_cast<uint64_t>(status.frameWidth) * status.frameHeight;
    if (status.framePixels.size() != expected)
        return false;
    const bool sameShape = status.frameWidth == width_ && status.frameHeight == height_;
    if (sameShape && status.framePixels.generation() == pixels_.generation())
        return false;
    const int32_t width = static_cast<int32_t>(status.frameWidth);
    const int32_t height = static_cast<int32_t>(status.frameHeight);
    const PixelRect changed =
        sameShape ? differingArea(status.framePixels.data(), std::as_const(pixels_).data(), width, height)
                  : PixelRect{0, 0, width, height};
    // Stored even when no pixel differs, so that the new generation is recognised next time.
    pixels_ = status.framePixels;
    width_ = status.frameWidth;
    height_ = status.frameHeight;
    changed_ = unite(changed_, changed);
    return !isEmpty(changed);
}
