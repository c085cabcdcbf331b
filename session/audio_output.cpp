/*
 * Copies the machine's frames into device buffers and keeps two states apart: open_ is whether
 * playback is on for the caller, deviceOpen_ whether the wave device is held right now. When
 * submit() rests it calls closeDevice() alone, so open_ and the gain survive, while close() drops
 * both. The samples live inside the object because the device is handed pointers into them from
 * openDevice() until closeDevice().
 */
#include "session/audio_output.h"

#include <algorithm>
#include <utility>

namespace {

// A full ramp from 0 to 1 takes about 250 samples, so it ends within the first third of an
// 800-sample frame.
constexpr float kMaxGainStep = 0.004f;

}  // namespace

AudioOutput::AudioOutput(std::unique_ptr<WaveOutDevice> device) : device_(std::move(device))
{
}

AudioOutput::~AudioOutput()
{
    close();
}

uint32_t AudioOutput::open()
{
    close();
    const uint32_t result = openDevice();
    open_ = result == kWaveNoError;
    return result;
}

uint32_t AudioOutput::openDevice()
{
    uint32_t result = device_->open();
    if (result != kWaveNoError)
        return result;
    deviceOpen_ = true;
    for (int i = 0; i < kBuffers; ++i) {
        AudioBuffer& buffer = buffers_[i];
        result = device_->prepare(i, buffer.samples.data(), sizeof buffer.samples);
        if (result != kWaveNoError) {
            closeDevice();
            return result;
        }
        buffer.prepared = true;
    }
    return kWaveNoError;
}

void AudioOutput::close()
{
    if (!open_)
        return;
    closeDevice();
    open_ = false;
    quietFrames_ = 0;
    gain_ = 0.0f;
}

void AudioOutput::closeDevice()
{
    if (!deviceOpen_)
        return;
    // Reset comes first: it takes back the buffers still queued, which must not be unprepared or
    // cleared while the device plays them.
    device_->reset();
    for (int i = 0; i < kBuffers; ++i) {
        if (buffers_[i].prepared)
            device_->unprepare(i);
        buffers_[i] = AudioBuffer{};
    }
    device_->close();
    deviceOpen_ = false;
}

void AudioOutput::silence()
{
    if (deviceOpen_)
        device_->reset();
    gain_ = 0.0f;
}

bool AudioOutput::allBuffersReturned() const
{
    for (int i = 0; i < kBuffers; ++i) {
        if (buffers_[i].queued && !device_->done(i))
            return false;
    }
    return true;
}

float AudioOutput::stepGain(float gainTarget)
{
    gain_ += std::clamp(gainTarget - gain_, -kMaxGainStep, kMaxGainStep);
    return gain_;
}

void AudioOutput::submit(const int16_t* samples, float gainTarget)
{
    if (!open_)
        return;
    const bool quiet = std::all_of(samples, samples + kFrameSamples, [](int16_t sample) { return sample == 0; });
    // The count stops at 61: the first 60 quiet frames are still written, the 61st starts the
    // rest, and a longer silence cannot overflow it.
    quietFrames_ = quiet ? std::min(quietFrames_ + 1, kQuietFramesBeforeRest + 1) : 0;
    if (quietFrames_ > kQuietFramesBeforeRest) {
        // Resting: silence either way, with the gain where the written frame would leave it.
        for (int i = 0; i < kFrameSamples; ++i)
            stepGain(gainTarget);
        if (deviceOpen_ && allBuffersReturned())
            closeDevice();
        return;
    }
    if (!deviceOpen_ && openDevice() != kWaveNoError) {
        close();
        return;
    }
    int index = 0;
    // A queued buffer that the device is done with counts as free, so its queued flag needs no
    // clearing between uses.
    while (index < kBuffers && buffers_[index].queued && !device_->done(index))
        ++index;
    if (index == kBuffers) {
        ++drops_;
        return;
    }
    AudioBuffer& buffer = buffers_[index];
    for (int i = 0; i < kFrameSamples; ++i)
        buffer.samples[i] = static_cast<int16_t>(static_cast<float>(samples[i]) * stepGain(gainTarget));
    if (device_->write(index) != kWaveNoError) {
        close();
        return;
    }
    buffer.queued = true;
    ++buffersWritten_;
}
