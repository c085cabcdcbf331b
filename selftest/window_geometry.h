// Geometry the self-test's window checks and clicks rely on.
#pragma once

#include "ui/artwork_layout.h"

#include <cstdint>

inline constexpr char kViewportNotFourByThree[] = "Windowed viewport lost 4:3";

// Wider than 0 and exactly 4:3 (3 x width = 4 x height).
bool isFourByThree(const PixelRect& viewport);

struct ClientPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ClientPoint&) const = default;
};

// Where a click on the hotspot lands: the centre of its window rectangle.
ClientPoint hotspotCentre(const ArtworkLayout& layout, Hotspot hotspot);
