/*
 * Streams 16-bit mono samples into a WAV file whose header is kept current while it grows. Opening
 * writes a 44-byte header for no samples, appending adds data and now and then rewrites the two
 * size fields in place, and closing rewrites them a last time. Once a write fails, failed_ makes
 * further appends fail too.
 */
#include "tools/imagefiles/wav_file.h"

#include <vector>

namespace imagefiles {
namespace {

constexpr std::streamoff kRiffSizeAt = 4;
constexpr std::streamoff kDataSizeAt = 40;
constexpr uint32_t kHeaderTail = 36;  // RIFF size = this + data bytes

void putLe(std::vector<char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

bool WavWriter::open(const std::filesystem::path& path, uint32_t rateHz)
{
    // Two bytes per sample; this is also how much data append lets gather between header updates,
    // 16000 bytes at 8000 Hz.
    bytesPerSecond_ = rateHz * 2;
    std::vector<char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    putLe(header, kHeaderTail, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(header, 16, 4);
    putLe(header, 1, 2);  // PCM
    putLe(header, 1, 2);  // mono
    putLe(header, rateHz, 4);
    putLe(header, bytesPerSecond_, 4);
    putLe(header, 2, 2);
    putLe(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putLe(header, 0, 4);
    file_.open(path, std::ios::binary | std::ios::trunc);
    file_.write(header.data(), static_cast<std::streamsize>(header.size()));
    file_.flush();
    failed_ = !file_;
    return !failed_;
}

WavWriter::Append WavWriter::append(const int16_t* samples, size_t count)
{
    if (!file_.is_open() || failed_)
        return Append::Failed;
    // Tested before anything is written, so a refused block leaves the file and the counters as
    // they were.
    if (dataBytes_ + count * 2 > maxDataBytes_)
        return Append::Full;
    std::vector<char> bytes;
    bytes.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
        putLe(bytes, static_cast<uint16_t>(samples[i]), 2);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    dataBytes_ += count * 2;
    if (file_ && dataBytes_ - patchedBytes_ >= bytesPerSecond_)
        patchSizes();
    failed_ = failed_ || !file_;
    return failed_ ? Append::Failed : Append::Written;
}

bool WavWriter::patchSizes()
{
    std::vector<char> riff;
    putLe(riff, static_cast<uint32_t>(kHeaderTail + dataBytes_), 4);
    std::vector<char> data;
    putLe(data, static_cast<uint32_t>(dataBytes_), 4);
    // The write position must return to the end, or the next samples would overwrite the start of
    // the audio.
    std::streampos end = file_.tellp();
    file_.seekp(kRiffSizeAt);
    file_.write(riff.data(), 4);
    file_.seekp(kDataSizeAt);
    file_.write(data.data(), 4);
    file_.seekp(end);
    file_.flush();
    patchedBytes_ = dataBytes_;
    failed_ = failed_ || !file_;
    return !failed_;
}

bool WavWriter::close()
{
    if (!file_.is_open())
        return !failed_;
    // After a failure the header is left alone. A second call, such as the destructor's, finds the
    // file closed and just repeats the outcome.
    if (!failed_)
        patchSizes();
    file_.close();
    failed_ = failed_ || file_.fail();
    return !failed_;
}

}  // namespace imagefiles
