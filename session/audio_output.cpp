#include "session/audio_output.h"

#include <algorithm>
#include <utility>

namespace {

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
    uint32_t result = device_->open();
    if (result != kWaveNoError)
        return result;
    open_ = true;
    for (int i = 0; i < kBuffers; ++i) {
        AudioBuffer& buffer = buffers_[i];
        result = device_->prepare(i, buffer.samples.data(), sizeof buffer.samples);
        if (result != kWaveNoError) {
            close();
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
    device_->reset();
    for (int i = 0; i < kBuffers; ++i) {
        if (buffers_[i].prepared)
            device_->unprepare(i);
        buffers_[i] = AudioBuffer{};
    }
    device_->close();
    open_ = false;
    gain_ = 0.0f;
}

void AudioOutput::silence()
{
    if (open_)
        device_->reset();
    gain_ = 0.0f;
}

void AudioOutput::submit(const int16_t* samples, float gainTarget)
{
    if (!open_)
        return;
    int index = 0;
    while (index < kBuffers && buffers_[index].queued && !device_->done(index))
        ++index;
    if (index == kBuffers) {
        ++drops_;
        return;
    }
    AudioBuffer& buffer = buffers_[index];
    for (int i = 0; i < kFrameSamples; ++i) {
        gain_ += std::clamp(gainTarget - gain_, -kMaxGainStep, kMaxGainStep);
        buffer.samples[i] = static_cast<int16_t>(static_cast<float>(samples[i]) * gain_);
    }
    if (device_->write(index) != kWaveNoError) {
        close();
        return;
    }
    buffer.queued = true;
    ++buffersWritten_;
}
