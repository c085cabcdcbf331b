// The machine's speaker through the wave device: eight one-frame buffers, a gain that
// ramps towards its target by at most 0.004 a sample, and drops counted when no buffer
// is free. After a second of frames without a sound the device rests: nothing more is
// written and, once it has played what it holds, it is closed (an open device keeps the
// system's audio threads waking); the next frame with a sound opens it again and plays
// at once. Never blocks and never fails towards its caller. Machine thread only.
#pragma once

#include "session/wave_out_device.h"

#include <array>
#include <cstdint>
#include <memory>

class AudioOutput {
public:
    static constexpr int kBuffers = 8;
    static constexpr int kFrameSamples = 800;
    static constexpr int kQuietFramesBeforeRest = 60;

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

    // Open for playing, also while the device rests.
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

    // The device itself, opened with its buffers prepared, or closed with them released.
    uint32_t openDevice();
    void closeDevice();
    bool allBuffersReturned() const;
    // One sample's step of the gain towards the target.
    float stepGain(float gainTarget);

    std::array<AudioBuffer, kBuffers> buffers_{};
    std::unique_ptr<WaveOutDevice> device_;
    bool open_ = false;
    bool deviceOpen_ = false;
    int quietFrames_ = 0;
    float gain_ = 0.0f;
    uint64_t buffersWritten_ = 0;
    uint64_t drops_ = 0;
};
