// The screen laid over the picture: bilinear scaling with aligned pixel centres,
// transparent black, scanlines every third row, and the clip to the target.
#include "ui/screen_layer.h"

#include <gtest/gtest.h>

namespace {

struct Canvas {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
    Canvas(int32_t w, int32_t h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    PixelSurface surface() { return {pixels.data(), width, height, width}; }
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

uint32_t green(uint32_t pixel)
{
    return (pixel >> 8) & 0xFF;
}

constexpr ScreenTone kPlain{100, 100, false};

}  // namespace

TEST(ScreenLayer, BilinearScalingKeepsFlatAreasAndBlendsAtEdges)
{
    // Two source pixels, 0 and 200 in every byte, scaled to eight.
    const uint32_t source[2] = {0x00000000u, 0xC8C8C8C8u};
    uint32_t target[8] = {};
    scalePixelsBilinear(source, 2, 1, target, 8, 1);
    EXPECT_EQ(target[0], 0u) << "clamped at the left edge";
    EXPECT_EQ(target[1], 0u);
    EXPECT_EQ(target[7], 0xC8C8C8C8u) << "clamped at the right edge";
    EXPECT_EQ(target[6], 0xC8C8C8C8u);
    // Centres at 0.0625.. of the source: target 3 lies 3/8 of the way, target 4 5/8.
    EXPECT_EQ(target[3] & 0xFF, 75u);
    EXPECT_EQ(target[4] & 0xFF, 125u);
    EXPECT_LT(target[2] & 0xFF, target[3] & 0xFF);

    const uint32_t flat[4] = {0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u};
    uint32_t up[5 * 7];
    scalePixelsBilinear(flat, 2, 2, up, 5, 7);
    for (uint32_t pixel : up)
        EXPECT_EQ(pixel, 0xFF102030u);
}

TEST(ScreenLayer, BlackIsTransparentAndScanlinesDarkenEveryThirdRow)
{
    // Left half grey, right half black, 4 x 2 scaled to 40 x 30 at (5, 5).
    std::vector<uint32_t> frame = {0xAAAAAA, 0xAAAAAA, 0, 0, 0xAAAAAA, 0xAAAAAA, 0, 0};
    Canvas canvas(60, 50, 0xFF404040u);
    ScreenLayer layer;
    const PixelRect viewport{5, 5, 45, 35};
    layer.draw(canvas.surface(), viewport, frame, 4, 2, kPlain, false);
    EXPECT_EQ(canvas.at(10, 10), 0xFFAAAAAAu);
    EXPECT_EQ(canvas.at(40, 10), 0xFF404040u) << "black shows what lies under it";
    EXPECT_EQ(canvas.at(2, 2), 0xFF404040u) << "outside the viewport";
    const uint32_t edge = canvas.at(25, 10);
    EXPECT_GT(green(edge), 0x40u);
    EXPECT_LT(green(edge), 0xAAu);

    Canvas lined(60, 50, 0xFF404040u);
    layer.draw(lined.surface(), viewport, frame, 4, 2, kPlain, true);
    for (int32_t y = 5; y < 35; ++y) {
        const bool scanline = (y - 5) % 3 == 0;
        EXPECT_EQ(green(lined.at(10, y)), scanline ? 0x9Cu : 0xAAu) << "row " << y;
        EXPECT_EQ(green(lined.at(40, y)), scanline ? 0x3Bu : 0x40u) << "row " << y;
    }
    EXPECT_EQ(green(lined.at(10, 35)), 0x40u) << "below the viewport";
}

TEST(ScreenLayer, FollowsFrameToneAndClipsToTheTarget)
{
    std::vector<uint32_t> frame(4, 0xFFFFFF);
    ScreenLayer layer;
    Canvas canvas(20, 20, 0xFF000000u);
    layer.draw(canvas.surface(), {0, 0, 8, 6}, frame, 2, 2, {100, 100, true}, false);
    EXPECT_EQ(canvas.at(3, 3) & 0xFFFFFFu, 0x27FF86u) << "green phosphor white";
    layer.draw(canvas.surface(), {0, 0, 8, 6}, frame, 2, 2, kPlain, false);
    EXPECT_EQ(canvas.at(3, 3), 0xFFFFFFFFu) << "the tone change reaches the cached picture";
    frame.assign(4, 0x555555);
    layer.draw(canvas.surface(), {0, 0, 8, 6}, frame, 2, 2, kPlain, false);
    EXPECT_EQ(canvas.at(3, 3), 0xFF555555u) << "a new frame too";

    Canvas small(10, 10, 0xFF000000u);
    layer.draw(small.surface(), {-20, -20, 20, 10}, frame, 2, 2, kPlain, true);
    EXPECT_EQ(small.at(0, 0) & 0xFF00u, 0x5500u);
    EXPECT_EQ(small.at(9, 9), 0xFF555555u);
    layer.draw(small.surface(), {0, 0, 8, 6}, std::vector<uint32_t>(3, 0xFFFFFF), 2, 2, kPlain, false);
    EXPECT_EQ(small.at(2, 2), 0xFF555555u) << "a frame of the wrong size draws nothing";
}

TEST(ScreenLayer, ChangedLinesGiveTheSamePictureAsAFreshScale)
{
    // 16 x 10 frame in 48 x 30; one line changes (a cursor), then the whole picture must
    // equal what a layer that never saw the first frame draws.
    std::vector<uint32_t> first(16 * 10);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = (i * 37) % 5 == 0 ? 0xAAAAAA : 0;
    std::vector<uint32_t> second = first;
    for (size_t x = 0; x < 16; ++x)
        second[6 * 16 + x] = 0xFFFFFF;
    const PixelRect viewport{0, 0, 48, 30};

    ScreenLayer updated;
    Canvas a(48, 30, 0xFF202020u);
    updated.draw(a.surface(), viewport, first, 16, 10, {}, true);
    Canvas b(48, 30, 0xFF202020u);
    updated.draw(b.surface(), viewport, second, 16, 10, {}, true);

    ScreenLayer fresh;
    Canvas c(48, 30, 0xFF202020u);
    fresh.draw(c.surface(), viewport, second, 16, 10, {}, true);
    EXPECT_EQ(b.pixels, c.pixels);
    EXPECT_NE(a.pixels, b.pixels);
}

TEST(ScreenLayer, AChangedCellRedrawnInItsScaledAreaGivesTheWholeNewPicture)
{
    // Old picture drawn whole; then only the scaled area of the changed cell gets its
    // background and the new frame again. Everywhere it must equal a fresh whole draw.
    struct Case {
        int32_t width;
        int32_t height;
        PixelRect viewport;
        PixelRect cell;
    };
    const Case cases[] = {
        {16, 10, {3, 2, 51, 32}, {5, 4, 7, 5}},     // scaled up three times, not at the origin
        {16, 10, {0, 0, 40, 25}, {15, 9, 16, 10}},  // 2.5 times, the last pixel
        {16, 10, {0, 0, 11, 7}, {0, 0, 1, 1}},      // scaled down, the first pixel
        {16, 10, {0, 0, 16, 10}, {8, 3, 9, 6}},     // one to one
    };
    constexpr uint32_t kBackground = 0xFF304050u;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewport.width() << " x " << c.viewport.height());
        std::vector<uint32_t> first(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = (i * 37) % 5 == 0 ? 0 : 0x20A060 + static_cast<uint32_t>(i);
        std::vector<uint32_t> second = first;
        for (int32_t y = c.cell.top; y < c.cell.bottom; ++y)
            for (int32_t x = c.cell.left; x < c.cell.right; ++x)
                second[static_cast<size_t>(y) * c.width + x] = 0xFFFFFF;

        const int32_t canvasWidth = c.viewport.right + 4;
        const int32_t canvasHeight = c.viewport.bottom + 4;
        ScreenLayer layer;
        Canvas updated(canvasWidth, canvasHeight, kBackground);
        layer.draw(updated.surface(), c.viewport, first, c.width, c.height, {}, true);
        const PixelRect area = scaledArea(c.cell, c.width, c.height, c.viewport);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                updated.pixels[static_cast<size_t>(y) * canvasWidth + x] = kBackground;
        layer.draw(updated.surface(), c.viewport, second, c.width, c.height, {}, true, area);

        ScreenLayer fresh;
        Canvas whole(canvasWidth, canvasHeight, kBackground);
        fresh.draw(whole.surface(), c.viewport, second, c.width, c.height, {}, true);
        EXPECT_EQ(updated.pixels, whole.pixels);
        if (c.viewport.width() > c.width) {
            EXPECT_LT(area.width() * area.height(), c.viewport.width() * c.viewport.height() / 4)
                << "a cell repaints far less than the screen";
        }
    }
    EXPECT_EQ(scaledArea({}, 16, 10, {0, 0, 48, 30}), PixelRect{});
}
