#include "ui/screen_frame.h"

bool ScreenFrame::take(const MachineStatus& status)
{
    if (status.framePixels.empty()) {
        const bool changed = !pixels_.empty();
        pixels_ = FramePixels{};
        width_ = height_ = 0;
        return changed;
    }
    const uint64_t expected = static_cast<uint64_t>(status.frameWidth) * status.frameHeight;
    if (status.framePixels.size() != expected)
        return false;
    const bool sameShape = status.frameWidth == width_ && status.frameHeight == height_;
    if (sameShape && status.framePixels.generation() == pixels_.generation())
        return false;
    const bool changed = !sameShape || status.framePixels.vector() != pixels_.vector();
    pixels_ = status.framePixels;
    width_ = status.frameWidth;
    height_ = status.frameHeight;
    return changed;
}
