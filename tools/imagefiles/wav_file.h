// 16-bit mono PCM WAV files, written as the samples come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace imagefiles {

class WavWriter {
public:
    // The format's sizes are 32-bit: RIFF size = 36 + data bytes.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36 - 1;

    enum class Append { Written, Failed, Full };

    explicit WavWriter(uint64_t maxDataBytes = kMaxDataBytes) : maxDataBytes_(maxDataBytes) {}
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file with a header for no samples. False on an I/O error.
    bool open(const std::filesystem::path& path, uint32_t rateHz);
    bool isOpen() const { return file_.is_open(); }

    // Appends the samples; Full (nothing written) when they would pass the size limit.
    // The header's sizes are brought up to date every second of audio, so the file stays
    // valid when the program is stopped.
    Append append(const int16_t* samples, size_t count);

    // Brings the header's sizes up to date, then closes. False when anything failed.
    bool close();

    uint64_t dataBytes() const { return dataBytes_; }

private:
    bool patchSizes();

    std::ofstream file_;
    uint64_t maxDataBytes_ = kMaxDataBytes;
    uint64_t dataBytes_ = 0;
    uint64_t patchedBytes_ = 0;
    uint32_t bytesPerSecond_ = 0;
    bool failed_ = false;
};

}  // namespace imagefiles
