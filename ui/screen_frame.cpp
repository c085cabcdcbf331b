#include "ui/screen_frame.h"

void ScreenFrame::take(const MachineStatus& status)
{
    if (status.framePixels.empty()) {
        pixels_.clear();
        width_ = height_ = 0;
        return;
    }
    uint64_t expected = static_cast<uint64_t>(status.frameWidth) * status.frameHeight;
    if (status.framePixels.size() != expected)
        return;
    pixels_.assign(status.framePixels.begin(), status.framePixels.end());
    width_ = status.frameWidth;
    height_ = status.frameHeight;
}
