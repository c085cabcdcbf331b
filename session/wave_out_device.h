// The Windows waveform-audio output as the audio output uses it: the default device
// with 48 kHz mono 16-bit PCM, no callback, and a fixed set of numbered buffers whose
// headers the device keeps. Results are waveform-audio result codes (0 = success).
#pragma once

#include <cstdint>
#include <memory>

inline constexpr uint32_t kWaveNoError = 0;
inline constexpr uint32_t kWaveBadDeviceId = 2;

class WaveOutDevice {
public:
    virtual ~WaveOutDevice() = default;
    virtual uint32_t open() = 0;
    // Points buffer `index`'s header at the samples and prepares it on the open device.
    virtual uint32_t prepare(int index, int16_t* samples, uint32_t bytes) = 0;
    virtual void unprepare(int index) = 0;
    virtual uint32_t write(int index) = 0;
    // The device has returned the buffer (played, or returned by reset).
    virtual bool done(int index) const = 0;
    // Stops playback; every queued buffer comes back marked done.
    virtual void reset() = 0;
    virtual void close() = 0;
};

// The platform's wave output (none on POSIX: opening answers kWaveBadDeviceId).
std::unique_ptr<WaveOutDevice> makePlatformWaveOutDevice();
