// The emulated screen the window shows: the last frame whose pixel count matched its
// size. A status without a frame clears it; a malformed frame leaves the last good one.
// The frame's pixels are shared with the status, never copied; a frame of the same
// generation as the one shown is not even compared. It also gathers the frame pixels
// that changed since the last paint, so that a blinking cursor repaints only its cell.
#pragma once

#include "session/backend/machine_status.h"
#include "ui/artwork_layout.h"

#include <cstdint>
#include <vector>

class ScreenFrame {
public:
    // True when what the frame shows changed.
    bool take(const MachineStatus& status);

    bool empty() const { return pixels_.empty(); }
    const std::vector<uint32_t>& pixels() const { return pixels_.vector(); }
    const FramePixels& shared() const { return pixels_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The frame pixels changed since clearChanges: the whole frame after a change of size.
    const PixelRect& changedArea() const { return changed_; }
    void clearChanges() { changed_ = {}; }

private:
    FramePixels pixels_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    PixelRect changed_;
};

// The smallest rectangle of width x height pixels outside which a and b are equal;
// empty when they are equal everywhere.
PixelRect differingArea(const uint32_t* a, const uint32_t* b, int32_t width, int32_t height);
