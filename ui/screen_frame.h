// The emulated screen the window shows: the last frame whose pixel count matched its
// size. A status without a frame clears it; a malformed frame leaves the last good one.
#pragma once

#include "session/machine_status.h"

#include <cstdint>
#include <vector>

class ScreenFrame {
public:
    // True when what the frame shows changed.
    bool take(const MachineStatus& status);

    bool empty() const { return pixels_.empty(); }
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

private:
    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};
