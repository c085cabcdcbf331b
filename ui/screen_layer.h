// The emulated screen laid over the workstation picture in software: the processed
// frame scaled bilinearly into the viewport (pixel centres aligned, edges clamped),
// composited over what lies there (black guest pixels are transparent), and every
// third row from the viewport's top darkened as a scanline. The scaled frame is kept,
// and only the rows under changed frame lines are scaled again (a blinking cursor).
#pragma once

#include "ui/artwork_layout.h"
#include "ui/screen_processing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// 32-bit pixels 0xAARRGGBB; rows top to bottom, stride in pixels (negative for a
// bottom-up bitmap whose pixels points at its top row).
struct PixelSurface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;

    uint32_t* row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
};

// Scales premultiplied ARGB pixels from sw x sh to dw x dh with bilinear filtering.
void scalePixelsBilinear(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* target, int32_t dw, int32_t dh);

// The viewport pixels that a change of frameArea in a width x height frame can alter
// (each scaled pixel blends its two nearest frame pixels each way); empty for no change.
PixelRect scaledArea(const PixelRect& frameArea, int32_t width, int32_t height, const PixelRect& viewport);

class ScreenLayer {
public:
    // frame holds width x height guest pixels 0x00RRGGBB. With clip, only the target
    // pixels inside it are written.
    void draw(const PixelSurface& target, const PixelRect& viewport, const std::vector<uint32_t>& frame, int32_t width,
              int32_t height, const ScreenTone& tone, bool scanlines,
              const std::optional<PixelRect>& clip = std::nullopt);

private:
    void rescale(const std::vector<uint32_t>& frame, int32_t width, int32_t height, const ScreenTone& tone,
                 int32_t scaledWidth, int32_t scaledHeight);

    std::vector<uint32_t> frame_;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    ScreenTone tone_;
    int32_t scaledWidth_ = 0;
    int32_t scaledHeight_ = 0;
    std::vector<uint32_t> processed_;
    std::vector<uint32_t> across_;  // every frame line scaled across
    std::vector<uint32_t> scaled_;
};

constexpr int32_t kScanlineSpacing = 3;
// A scanline lays black at 0x14 alpha over the row.
constexpr uint32_t kScanlineAlpha = 0x14;
