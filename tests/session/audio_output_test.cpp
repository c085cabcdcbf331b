/*
 * Plays 800-sample frames through an AudioOutput into a fake wave device and checks the gain, the
 * buffer use and when the device is opened and closed. The shared WaveState works both ways: tests
 * set result codes and done flags in it, and read back the written frames and call counts. A
 * queued buffer stays busy until its done flag is set or the device is reset, so submitting more
 * than eight frames without returning buffers leads to drops.
 */
#include "session/audio_output.h"
#include "tests/session/session_fakes.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

struct Audio : ::testing::Test {
    // Declared before audio because the fake device is built on it, and so also destroyed after
    // it.
    WaveState wave;
    AudioOutput audio{std::make_unique<FakeWaveOut>(wave)};
    std::vector<int16_t> frame = std::vector<int16_t>(800, 10000);

    void returnAllBuffers() { wave.done.fill(true); }
    // Plays frames at the target until the gain has settled there.
    void settleAt(float target)
    {
        for (int i = 0; i < 4; ++i) {
            audio.submit(frame.data(), target);
            returnAllBuffers();
        }
    }
};

TEST_F(Audio, GainRampsTowardsItsTarget)
{
    struct Case {
        float from;
        float to;
        int samples;  // until the output reaches the target's level
    };
    // The gain moves 1/250, or 0.004, per sample in either direction: 0.75 / 0.004 is 187.5, so
    // 188 samples, and 0.7 / 0.004 is 175.
    const Case cases[] = {{0.0f, 1.0f, 250}, {1.0f, 0.25f, 188}, {0.25f, 1.0f, 188}, {0.7f, 0.0f, 175}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        ASSERT_EQ(audio.open(), kWaveNoError);
        settleAt(c.from);
        audio.submit(frame.data(), c.to);
        const std::vector<int16_t>& out = wave.written.back();
        int16_t level = static_cast<int16_t>(10000 * c.to);
        // An index, so one is added below to make it a count; if the level never appears it is 800
        // and the check fails.
        int reached = static_cast<int>(std::find(out.begin(), out.end(), level) - out.begin());
        EXPECT_NEAR(reached + 1, c.samples, 1);
        EXPECT_TRUE(std::all_of(out.begin() + reached, out.end(), [&](int16_t s) { return s == level; }));
        // One gain step is 10000 * 0.004 = 40, and truncation can add 1.
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_LE(std::abs(out[i] - out[i - 1]), 41) << "no step clicks, at " << i;
        audio.close();
    }
}

TEST_F(Audio, NegativeSamplesTruncateTowardsZero)
{
    ASSERT_EQ(audio.open(), kWaveNoError);
    settleAt(0.5f);
    std::fill(frame.begin(), frame.end(), int16_t{-3});
    audio.submit(frame.data(), 0.5f);
    // -3 * 0.5 is -1.5, which gives -1; rounding down would give -2.
    EXPECT_EQ(wave.written.back()[0], -1);
    settleAt(1.0f);
    audio.submit(frame.data(), 1.0f);
    EXPECT_EQ(wave.written.back()[799], -3) << "at full gain samples pass unchanged";
}

TEST_F(Audio, EightBuffersThenDropsUntilTheDeviceReturnsOne)
{
    ASSERT_EQ(audio.open(), kWaveNoError);
    for (int i = 0; i < 11; ++i)
        audio.submit(frame.data(), 1.0f);
    EXPECT_EQ(audio.buffersWritten(), 8u);
    EXPECT_EQ(audio.drops(), 3u);
    EXPECT_EQ(wave.writes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    wave.done[5] = true;
    audio.submit(frame.data(), 1.0f);
    EXPECT_EQ(wave.writes.back(), 5) << "the first free buffer in index order";
    EXPECT_EQ(audio.buffersWritten(), 9u);
}

TEST_F(Audio, DeviceFailuresLeaveTheOutputClosed)
{
    struct Case {
        const char* name;
        uint32_t openResult;
        int prepareFailsAt;
        uint32_t writeResult;
        uint32_t expectedOpen;
        int expectedUnprepares;
    };
    // Preparation index 4 is the fifth buffer, so the four prepared before it are released. A
    // failed write comes after a full open, so all eight are.
    const Case cases[] = {
        {"no device", kWaveBadDeviceId, -1, kWaveNoError, kWaveBadDeviceId, 0},
        {"fifth preparation fails", kWaveNoError, 4, kWaveNoError, 11, 4},
        {"write fails", kWaveNoError, -1, 5, kWaveNoError, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveState state;
        state.openResult = c.openResult;
        state.prepareFailsAt = c.prepareFailsAt;
        state.writeResult = c.writeResult;
        AudioOutput output(std::make_unique<FakeWaveOut>(state));
        EXPECT_EQ(output.open(), c.expectedOpen);
        std::vector<int16_t> samples(800, 100);
        output.submit(samples.data(), 1.0f);
        EXPECT_FALSE(output.isOpen());
        EXPECT_EQ(output.buffersWritten(), 0u);
        EXPECT_EQ(output.drops(), 0u);
        EXPECT_EQ(output.gain(), 0.0f);
        EXPECT_EQ(state.unprepares, c.expectedUnprepares);
        output.submit(samples.data(), 1.0f);
        EXPECT_LE(state.writes.size(), 1u) << "nothing is written while closed";
    }
}

TEST_F(Audio, SilenceReturnsQueuedBuffersAndRampsUpAgain)
{
    ASSERT_EQ(audio.open(), kWaveNoError);
    settleAt(1.0f);
    for (int i = 0; i < 8; ++i)
        audio.submit(frame.data(), 1.0f);
    audio.silence();
    EXPECT_EQ(wave.resets, 1);
    EXPECT_EQ(audio.gain(), 0.0f);
    uint64_t drops = audio.drops();
    // No done flag is set by the test here: the reset itself must have freed the buffers. The
    // first sample is already one gain step up, 10000 * 0.004 = 40.
    audio.submit(frame.data(), 1.0f);
    EXPECT_EQ(audio.drops(), drops) << "reset buffers are free again";
    EXPECT_EQ(wave.written.back()[0], 40);
    audio.submit(frame.data(), 0.0f);
    EXPECT_TRUE(audio.isOpen());
    EXPECT_EQ(wave.written.back()[799], 0) << "muted frames are still written, as silence";
}

TEST_F(Audio, ASecondOfSilenceRestsTheDeviceAndTheNextSoundPlaysAtOnce)
{
    ASSERT_EQ(audio.open(), kWaveNoError);
    const std::vector<int16_t> quiet(800, 0);
    for (int i = 0; i < AudioOutput::kQuietFramesBeforeRest; ++i) {
        audio.submit(quiet.data(), 0.0f);
        returnAllBuffers();
    }
    EXPECT_EQ(wave.written.size(), 60u) << "a shorter silence is played, keeping the rhythm";
    EXPECT_EQ(wave.closes, 0);

    // The 61st quiet frame closes the device instead of being written. The target of 1.0 still
    // moves the gain during the rest, and one frame is long enough to ramp from 0 to 1.
    audio.submit(quiet.data(), 1.0f);
    EXPECT_EQ(wave.written.size(), 60u);
    EXPECT_EQ(wave.closes, 1);
    EXPECT_EQ(wave.unprepares, 8);
    EXPECT_TRUE(audio.isOpen()) << "resting is not a failure";
    audio.submit(quiet.data(), 1.0f);
    EXPECT_EQ(wave.opens, 1);

    audio.submit(frame.data(), 1.0f);
    EXPECT_EQ(wave.opens, 2);
    ASSERT_EQ(wave.written.size(), 61u);
    EXPECT_EQ(wave.written.back()[0], 10000) << "the gain ramped up from 0 while the device rested";
    EXPECT_EQ(audio.buffersWritten(), 61u);
    audio.submit(quiet.data(), 1.0f);
    EXPECT_EQ(wave.written.size(), 62u) << "silence after a sound is played again";
}

TEST_F(Audio, ARestWaitsForQueuedBuffersAndAFailedReopenClosesTheOutput)
{
    ASSERT_EQ(audio.open(), kWaveNoError);
    const std::vector<int16_t> quiet(800, 0);
    // Without returned buffers, eight of the 60 frames are queued and the other 52 are not
    // written, yet the silence is still counted.
    for (int i = 0; i < AudioOutput::kQuietFramesBeforeRest; ++i)
        audio.submit(quiet.data(), 1.0f);
    audio.submit(quiet.data(), 1.0f);
    EXPECT_EQ(wave.closes, 0) << "buffers are still playing";
    returnAllBuffers();
    audio.submit(quiet.data(), 1.0f);
    EXPECT_EQ(wave.closes, 1);

    wave.openResult = kWaveBadDeviceId;
    // The resting device is reopened on the first sound, so this is where the failure shows; the
    // count stays at the eight earlier frames.
    audio.submit(frame.data(), 1.0f);
    EXPECT_FALSE(audio.isOpen());
    EXPECT_EQ(audio.buffersWritten(), 8u);
}

}  // namespace
