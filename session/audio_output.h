// The machine's speaker through the wave device: eight one-frame buffers, a gain that
// ramps towards its target by at most 0.004 a sample, and drops counted when no buffer
// is free. Never blocks and never fails towards its caller. Machine thread only.
#pragma once

#include "session/wave_out_device.h"

#include <array>
#include <cstdint>
#include <memory>

class AudioOutput {
public:
    static constexpr int kBuffers = 8;
    static constexpr int kFrameSamples = 800;

    explicit AudioOutput(std::unique_ptr<WaveOutDevice> device);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Closes any open device, opens the default one and prepares the buffers.
    uint32_t open();
    void close();
    // Plays one frame of kFrameSamples samples, ramping the gain towards the target.
    void submit(const int16_t* samples, float gainTarget);
    // Returns every queued buffer unplayed and starts the next frame from silence.
    void silence();

    bool isOpen() const { return open_; }
    float gain() const { return gain_; }
    uint64_t buffersWritten() const { return buffersWritten_; }
    uint64_t drops() const { return drops_; }

private:
    struct AudioBuffer {
        std::array<int16_t, kFrameSamples> samples{};
        bool prepared = false;
        bool queued = false;
    };

    std::array<AudioBuffer, kBuffers> buffers_{};
    std::unique_ptr<WaveOutDevice> device_;
    bool open_ = false;
    float gain_ = 0.0f;
    uint64_t buffersWritten_ = 0;
    uint64_t drops_ = 0;
};
