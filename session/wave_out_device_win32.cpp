/*
 * Plays caller-owned sample buffers through waveOut, polling header flags instead of taking
 * callbacks. A buffer goes through prepare, write, done and unprepare while the device is open;
 * reset brings queued buffers back before close.
 */
#include "session/wave_out_device.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>

namespace {

// Valid buffer indexes are 0 to 7; the methods do not check them.
constexpr int kBuffers = 8;

class WinWaveOutDevice final : public WaveOutDevice {
public:
    ~WinWaveOutDevice() override { close(); }

    uint32_t open() override
    {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = 48000;
        format.wBitsPerSample = 16;
        // One channel of 16 bits is 2 bytes per frame, and 48000 frames of 2 bytes give the 96000
        // below.
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 96000;
        HWAVEOUT device = nullptr;
        MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        device_ = result == MMSYSERR_NOERROR ? device : nullptr;
        return result;
    }

    uint32_t prepare(int index, int16_t* samples, uint32_t bytes) override
    {
        WAVEHDR& header = headers_[index];
        // Clearing the header drops flags from earlier use, including WHDR_DONE. The driver keeps
        // using this header and the samples until the buffer is returned, so neither may move or
        // be freed.
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(samples);
        header.dwBufferLength = bytes;
        return waveOutPrepareHeader(device_, &header, sizeof header);
    }

    void unprepare(int index) override { waveOutUnprepareHeader(device_, &headers_[index], sizeof(WAVEHDR)); }
    uint32_t write(int index) override { return waveOutWrite(device_, &headers_[index], sizeof(WAVEHDR)); }
    bool done(int index) const override { return (headers_[index].dwFlags & WHDR_DONE) != 0; }

    void reset() override
    {
        if (device_)
            waveOutReset(device_);
    }

    void close() override
    {
        if (device_)
            waveOutClose(device_);
        device_ = nullptr;
    }

private:
    HWAVEOUT device_ = nullptr;
    std::array<WAVEHDR, kBuffers> headers_{};
};

}  // namespace

std::unique_ptr<WaveOutDevice> makePlatformWaveOutDevice()
{
    return std::make_unique<WinWaveOutDevice>();
}
