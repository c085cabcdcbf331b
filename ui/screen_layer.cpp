/*
 * Scales a frame bilinearly to the viewport and composes it over a target surface. Scaling runs in
 * two passes: each source row is stretched across, then each target row blends two stretched rows.
 * ScreenLayer keeps the result of every stage between calls, so a frame with few altered lines
 * repeats the work only for those lines. draw brings that cache up to date before it blends the
 * visible part, while scaledArea tells which part of the viewport a changed frame area can touch.
 */
#include "ui/screen_layer.h"

#include <algorithm>
#include <utility>

namespace {

// a + (b - a) x weight / 256 on all four bytes at once, two bytes per 32-bit lane pair.
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t weight)
{
    // Weight runs from 0 to 256. The two factors add up to 256, so a byte lane peaks at 255 x 256
    // = 65280 and never spills into its neighbour. Blending 100 and 200 with weight 64 gives (100
    // x 192 + 200 x 64) / 256 = 125.
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    // Alpha and green are moved down first, because multiplying alpha in its top byte would
    // overflow 32 bits.
    const uint32_t alphaGreen =
        ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    return redBlue | (alphaGreen << 8);
}

// Every byte times factor / 256.
inline uint32_t scalePixel(uint32_t pixel, uint32_t factor)
{
    // A factor of 256 leaves the pixel as it is; a larger one could spill into the next lane.
    const uint32_t redBlue = (((pixel & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
    const uint32_t alphaGreen = ((((pixel >> 8) & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
    return redBlue | (alphaGreen << 8);
}

// Premultiplied source over an opaque target.
inline uint32_t over(uint32_t source, uint32_t target)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 255)
        return source;
    if (alpha == 0)
        return target;
    // Stretches alpha so that 255 would count as a full 256: 127 stays 127, while 128 becomes 129
    // and keeps 127 / 256 of the target.
    const uint32_t keep = 256 - (alpha + (alpha >> 7));
    // Premultiplied colour bytes do not exceed alpha, so the sum stays within each byte and cannot
    // carry into the next.
    return (source + scalePixel(target, keep)) | 0xFF000000u;
}

// For each target index: the two source indices and the weight of the second, with the
// target's pixel centres mapped onto the source's and clamped at the edges.
struct Tap {
    int32_t first = 0;
    int32_t second = 0;
    uint32_t weight = 0;
};

// Scaling 2 pixels to 4 gives positions -64, 64, 192 and 320. The first clamps to pixel 0, the
// next two blend pixels 0 and 1 with weights 64 and 192, and the last uses pixel 1 twice, so its
// weight has no effect. The product is 64-bit because large sizes would overflow 32 bits.
std::vector<Tap> taps(int32_t sourceSize, int32_t targetSize)
{
    std::vector<Tap> result(static_cast<size_t>(targetSize));
    for (int32_t i = 0; i < targetSize; ++i) {
        // (i + 0.5) x source / target - 0.5 in 1/256 units.
        const int64_t position =
            ((2 * static_cast<int64_t>(i) + 1) * sourceSize * 256) / (2 * static_cast<int64_t>(targetSize)) - 128;
        Tap& tap = result[static_cast<size_t>(i)];
        if (position <= 0) {
            tap = {0, 0, 0};
        } else {
            const int32_t first = static_cast<int32_t>(position >> 8);
            tap.first = std::min(first, sourceSize - 1);
            tap.second = std::min(first + 1, sourceSize - 1);
            tap.weight = static_cast<uint32_t>(position & 0xFF);
        }
    }
    return result;
}

void scaleRowAcross(const uint32_t* in, const std::vector<Tap>& columns, uint32_t* out)
{
    for (size_t x = 0; x < columns.size(); ++x)
        out[x] = lerpPixel(in[columns[x].first], in[columns[x].second], columns[x].weight);
}

void blendRows(const uint32_t* upper, const uint32_t* lower, uint32_t weight, uint32_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        out[x] = lerpPixel(upper[x], lower[x], weight);
}

}  // namespace

// Leaves the target untouched when a size is not positive. Otherwise source and target are read
// and written as tightly packed rows, without padding.
void scalePixelsBilinear(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* target, int32_t dw, int32_t dh)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const std::vector<Tap> columns = taps(sw, dw);
    const std::vector<Tap> rows = taps(sh, dh);
    // Each source row scaled across once, then target rows blend two of them.
    std::vector<uint32_t> across(static_cast<size_t>(sh) * static_cast<size_t>(dw));
    for (int32_t y = 0; y < sh; ++y)
        scaleRowAcross(source + static_cast<size_t>(y) * static_cast<size_t>(sw), columns,
                       across.data() + static_cast<size_t>(y) * static_cast<size_t>(dw));
    for (int32_t y = 0; y < dh; ++y) {
        const Tap& tap = rows[static_cast<size_t>(y)];
        blendRows(across.data() + static_cast<size_t>(tap.first) * static_cast<size_t>(dw),
                  across.data() + static_cast<size_t>(tap.second) * static_cast<size_t>(dw), tap.weight,
                  target + static_cast<size_t>(y) * static_cast<size_t>(dw), dw);
    }
}

// Returns target coordinates, offset by the viewport's corner, and may include pixels that did not
// change but must not miss one that did.
PixelRect scaledArea(const PixelRect& frameArea, int32_t width, int32_t height, const PixelRect& viewport)
{
    if (frameArea.width() <= 0 || frameArea.height() <= 0 || width <= 0 || height <= 0)
        return {};
    // Scaled pixel i reads frame pixels floor((i + 0.5) x source / target - 0.5) and the
    // next; one more pixel each side covers the rounding.
    const auto span = [](int32_t first, int32_t end, int32_t source, int32_t target) {
        // Frame columns 8 to 16 of 640 in a viewport 1280 wide give 7 x 2 - 1 = 13 and 17 x 2 + 1
        // = 35. The clamp cuts off what the margin adds beyond the viewport.
        const int64_t low = (static_cast<int64_t>(first) - 1) * target / source - 1;
        const int64_t high = ((static_cast<int64_t>(end) + 1) * target + source - 1) / source + 1;
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(std::clamp<int64_t>(low, 0, target)),
                                           static_cast<int32_t>(std::clamp<int64_t>(high, 0, target))};
    };
    const auto [left, right] = span(frameArea.left, frameArea.right, width, viewport.width());
    const auto [top, bottom] = span(frameArea.top, frameArea.bottom, height, viewport.height());
    return {viewport.left + left, viewport.top + top, viewport.left + right, viewport.top + bottom};
}

// Updates scaled_ for the given frame, redoing only rows that depend on changed lines. The caller
// must pass positive sizes and a frame of width x height pixels.
void ScreenLayer::rescale(const std::vector<uint32_t>& frame, int32_t width, int32_t height, const ScreenTone& tone,
                          int32_t scaledWidth, int32_t scaledHeight)
{
    // Size and tone affect every cached row, so a difference in any of them makes the whole cache
    // stale.
    const bool sameShape = scaledWidth == scaledWidth_ && scaledHeight == scaledHeight_ && width == frameWidth_ &&
                           height == frameHeight_ && tone.contrast == tone_.contrast &&
                           tone.brightness == tone_.brightness && tone.greenPhosphor == tone_.greenPhosphor;
    if (sameShape && frame == frame_)
        return;
    const size_t lineLength = static_cast<size_t>(width);
    const size_t scaledLength = static_cast<size_t>(scaledWidth);
    // Everything counts as changed unless the comparison below shows that a line is the same.
    std::vector<bool> changed(static_cast<size_t>(height), true);
    if (sameShape) {
        for (size_t y = 0; y < changed.size(); ++y)
            changed[y] = !std::equal(frame.begin() + static_cast<ptrdiff_t>(y * lineLength),
                                     frame.begin() + static_cast<ptrdiff_t>((y + 1) * lineLength),
                                     frame_.begin() + static_cast<ptrdiff_t>(y * lineLength));
    } else {
        processed_.resize(frame.size());
        across_.resize(static_cast<size_t>(height) * scaledLength);
        scaled_.resize(static_cast<size_t>(scaledHeight) * scaledLength);
    }
    // Replaced only after the line comparison, which needs the previous frame.
    frame_ = frame;
    frameWidth_ = width;
    frameHeight_ = height;
    tone_ = tone;
    scaledWidth_ = scaledWidth;
    scaledHeight_ = scaledHeight;

    const std::vector<Tap> columns = taps(width, scaledWidth);
    for (size_t y = 0; y < changed.size(); ++y) {
        if (!changed[y])
            continue;
        // The tone is applied to a copy, because frame_ has to keep the raw pixels for the next
        // comparison.
        uint32_t* line = processed_.data() + y * lineLength;
        std::copy_n(frame.begin() + static_cast<ptrdiff_t>(y * lineLength), lineLength, line);
        processScreenPixels(line, lineLength, tone);
        scaleRowAcross(line, columns, across_.data() + y * scaledLength);
    }
    const std::vector<Tap> rows = taps(height, scaledHeight);
    for (size_t y = 0; y < rows.size(); ++y) {
        const Tap& tap = rows[y];
        // A target row depends on two source rows only. When 4 rows are scaled to 8 and source row
        // 1 changes, target rows 1 to 4 are blended again and the other four are kept.
        if (!changed[static_cast<size_t>(tap.first)] && !changed[static_cast<size_t>(tap.second)])
            continue;
        blendRows(across_.data() + static_cast<size_t>(tap.first) * scaledLength,
                  across_.data() + static_cast<size_t>(tap.second) * scaledLength, tap.weight,
                  scaled_.data() + y * scaledLength, scaledWidth);
    }
}

void ScreenLayer::draw(const PixelSurface& target, const PixelRect& viewport, const std::vector<uint32_t>& frame,
                       int32_t width, int32_t height, const ScreenTone& tone, bool scanlines,
                       const std::optional<PixelRect>& clip)
{
    const int32_t scaledWidth = viewport.width();
    const int32_t scaledHeight = viewport.height();
    if (scaledWidth <= 0 || scaledHeight <= 0 || width <= 0 || height <= 0 ||
        frame.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    // Rescales the whole frame whatever the clip is, so that a later draw with another clip finds
    // a complete cache.
    rescale(frame, width, height, tone, scaledWidth, scaledHeight);

    const PixelRect within = clip.value_or(PixelRect{0, 0, target.width, target.height});
    // Intersects viewport, clip and target, which keeps the row pointers below in bounds; without
    // an overlap nothing is drawn.
    const int32_t left = std::max({viewport.left, within.left, 0});
    const int32_t right = std::min({viewport.right, within.right, target.width});
    const int32_t top = std::max({viewport.top, within.top, 0});
    const int32_t bottom = std::min({viewport.bottom, within.bottom, target.height});
    // Uses the same alpha stretch as over. Black adds no colour, so darkening a pixel is a plain
    // scale.
    const uint32_t scanlineKeep = 256 - (kScanlineAlpha + (kScanlineAlpha >> 7));
    for (int32_t y = top; y < bottom; ++y) {
        const uint32_t* in = scaled_.data() + static_cast<size_t>(y - viewport.top) * static_cast<size_t>(scaledWidth) +
                             (left - viewport.left);
        uint32_t* out = target.row(y) + left;
        // Counted from the viewport's top rather than the clip's, so a partial repaint puts the
        // dark lines on the same rows as a full one.
        const bool scanline = scanlines && (y - viewport.top) % kScanlineSpacing == 0;
        for (int32_t x = 0; x < right - left; ++x) {
            // Blends with what the target already holds, so the background must be in place first,
            // and restored before translucent areas are drawn again.
            const uint32_t pixel = over(in[x], out[x]);
            out[x] = scanline ? (scalePixel(pixel, scanlineKeep) | 0xFF000000u) : pixel;
        }
    }
}
