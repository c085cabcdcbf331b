/*
 * Simulates the engine's pipes in memory: arrive queues timed output bytes, readSome hands them
 * out as the fake clock reaches them, and write records the client's input up to a limit.
 * ResponseBuilder produces the bytes to queue.
 */
#include "tests/session/backend/fake_engine_stream.h"

void FakeEngineStream::arrive(const std::vector<uint8_t>& bytes, uint64_t atMs)
{
    // Bytes leave in the order queued, so one with a later time holds back those behind it.
    for (uint8_t b : bytes)
        pending_.push_back({b, atMs});
}

long long FakeEngineStream::write(const void* data, size_t length)
{
    ++writeCalls;
    // The limit counts bytes over all writes: with a limit of 10 and 8 already written, 2 more
    // fit.
    const size_t room = writeLimit_ > written.size() ? writeLimit_ - written.size() : 0;
    const size_t n = length < room ? length : room;
    const auto* bytes = static_cast<const uint8_t*>(data);
    written.insert(written.end(), bytes, bytes + n);
    // A partly accepted write returns its short count; only a non-empty write that gets nothing in
    // fails.
    return n == 0 && length != 0 ? -1 : static_cast<long long>(n);
}

long long FakeEngineStream::readSome(void* buffer, size_t length, uint64_t timeoutMs)
{
    if (readsFail_)
        return -1;
    const uint64_t deadline = nowMs_ + timeoutMs;
    auto* out = static_cast<uint8_t*>(buffer);
    for (;;) {
        size_t n = 0;
        while (n < length && !pending_.empty() && pending_.front().atMs <= nowMs_) {
            out[n++] = pending_.front().value;
            pending_.pop_front();
        }
        // Returns what is available without waiting to fill the buffer, so callers must loop for
        // the rest.
        if (n > 0)
            return static_cast<long long>(n);
        // Checked after the queue, so bytes already due outlive the process. A timeout of 0 gives
        // one pass and leaves the clock alone.
        if (processEnded() || nowMs_ >= deadline)
            return 0;
        ++nowMs_;
    }
}

std::vector<uint8_t> ResponseBuilder::header() const
{
    // Lengths set by a test replace the real block sizes here only; bytes still appends the blocks
    // as they are.
    const uint32_t words[17] = {magic,
                                ok,
                                width,
                                height,
                                0,
                                1,
                                2,
                                3,
                                4,
                                5,
                                6,
                                dirtyDrives,
                                pixelBytes.value_or(static_cast<uint32_t>(pixels.size())),
                                audioBytes.value_or(static_cast<uint32_t>(audio.size())),
                                textBytes.value_or(static_cast<uint32_t>(text.size())),
                                webStatus,
                                webBytes.value_or(static_cast<uint32_t>(web.size()))};
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

std::vector<uint8_t> ResponseBuilder::bytes() const
{
    std::vector<uint8_t> out = header();
    // The order must match the length words in the header.
    for (const auto* block : {&pixels, &audio, &text, &web})
        out.insert(out.end(), block->begin(), block->end());
    return out;
}
