/*
 * Stands in for a wave device by refusing to open, prepare or write.
 */
#include "session/wave_out_device.h"

namespace {

// Native builds play nothing: there is no device to open.
class NoWaveOutDevice final : public WaveOutDevice {
public:
    uint32_t open() override { return kWaveBadDeviceId; }
    uint32_t prepare(int, int16_t*, uint32_t) override { return kWaveBadDeviceId; }
    void unprepare(int) override {}
    uint32_t write(int) override { return kWaveBadDeviceId; }
    // Nothing is ever queued, so a caller waiting for a buffer to come back does not wait forever.
    bool done(int) const override { return true; }
    void reset() override {}
    void close() override {}
};

}  // namespace

std::unique_ptr<WaveOutDevice> makePlatformWaveOutDevice()
{
    return std::make_unique<NoWaveOutDevice>();
}
