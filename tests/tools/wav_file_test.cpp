// WAV files written as the samples come: the header is right whenever the file is
// looked at after a second of audio or after close, and the size limit stops appends.
#include "tools/imagefiles/wav_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t le32(const std::vector<unsigned char>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

TEST(WavFile, HeaderFollowsTheSamplesAndTheLimitStopsAppends)
{
    testsupport::TempDir dir;
    const std::vector<int16_t> samples(2000, -2);  // two seconds at 1 kHz
    imagefiles::WavWriter wav(5000);
    ASSERT_TRUE(wav.open(dir / "a.wav", 1000));
    auto bytes = testsupport::readFile(dir / "a.wav");
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 4), 36u);
    EXPECT_EQ(le32(bytes, 24), 1000u);

    EXPECT_EQ(wav.append(samples.data(), 999), imagefiles::WavWriter::Append::Written);
    EXPECT_EQ(wav.append(samples.data(), 1001), imagefiles::WavWriter::Append::Written);
    bytes = testsupport::readFile(dir / "a.wav");  // still open: patched after a second
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    EXPECT_EQ(le32(bytes, 40), 4000u);
    EXPECT_EQ(le32(bytes, 4), 4036u);
    EXPECT_EQ(bytes[44], 0xFE);

    EXPECT_EQ(wav.append(samples.data(), 501), imagefiles::WavWriter::Append::Full);
    EXPECT_EQ(wav.append(samples.data(), 500), imagefiles::WavWriter::Append::Written);
    EXPECT_TRUE(wav.close());
    bytes = testsupport::readFile(dir / "a.wav");
    ASSERT_EQ(bytes.size(), 44u + 5000u);
    EXPECT_EQ(le32(bytes, 40), 5000u);
    EXPECT_EQ(le32(bytes, 4), 5036u);
}

#ifndef _WIN32
TEST(WavFile, WriteErrorsAreReported)
{
    imagefiles::WavWriter wav;
    const std::vector<int16_t> samples(100'000, 1);
    if (wav.open("/dev/full", 48'000)) {  // the header may sit in the buffer until the flush
        EXPECT_NE(wav.append(samples.data(), samples.size()), imagefiles::WavWriter::Append::Written);
    }
    EXPECT_FALSE(wav.close());
}
#endif
