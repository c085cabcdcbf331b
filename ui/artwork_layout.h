// Where the workstation artwork lands in the window: the canvas scaled to fit and
// centred, its six hotspots, and the 4:3 viewport of the emulated screen.
#pragma once

#include <array>
#include <cstdint>

struct ArtRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// A window rectangle in client pixels: right and bottom exclusive.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelRect&) const = default;
};

enum class Hotspot : int32_t {
    None = 0,
    PowerSwitch = 1,
    HardDisk = 2,
    BrightnessKnob = 3,
    ContrastKnob = 4,
    DriveABay = 5,
    DriveBBay = 6,
};

constexpr float kArtCanvasWidth = 1504;
constexpr float kArtCanvasHeight = 1046;
// Hotspot rectangles in art units, in hit-test order (Hotspot 1 to 6).
constexpr std::array<ArtRect, 6> kHotspotArt = {{
    {295, 846, 53, 78},
    {997, 822, 218, 122},
    {1090, 414, 54, 56},
    {1090, 526, 54, 55},
    {489, 795, 224, 154},
    {723, 795, 246, 154},
}};
// The monitor's screen area, from (400, 138) to (968, 564).
constexpr ArtRect kScreenArt = {400, 138, 568, 426};

struct ArtworkLayout {
    float scale = 1.0f;
    float offsetX = 0;
    float offsetY = 0;

    // The layout for a client area of width x height pixels.
    static ArtworkLayout forClient(int32_t width, int32_t height);

    PixelRect toWindowRect(float x, float y, float width, float height) const;
    PixelRect toWindowRect(const ArtRect& art) const { return toWindowRect(art.x, art.y, art.width, art.height); }
    // Index 0 to 5 in table order.
    PixelRect hotspotRect(int index) const;
    Hotspot hitTest(int32_t x, int32_t y) const;
    // The largest 4:3 rectangle anchored at the screen area's top-left corner.
    PixelRect viewport() const;
};
