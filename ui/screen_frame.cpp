#include "ui/screen_frame.h"

bool ScreenFrame::take(const MachineStatus& status)
{
    if (status.framePixels.empty()) {
        const bool changed = !pixels_.empty();
        pixels_.clear();
        width_ = height_ = 0;
        return changed;
    }
    const uint64_t expected = static_cast<uint64_t>(status.frameWidth) * status.frameHeight;
    if (status.framePixels.size() != expected)
        return false;
    if (status.frameWidth == width_ && status.frameHeight == height_ && status.framePixels == pixels_)
        return false;
    pixels_.assign(status.framePixels.begin(), status.framePixels.end());
    width_ = status.frameWidth;
    height_ = status.frameHeight;
    return true;
}
