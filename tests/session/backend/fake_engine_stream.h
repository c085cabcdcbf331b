// An engine stream for tests: output bytes arrive at given times on a fake clock that
// only moves while the reader waits or sleeps; the engine can be made to end at a given
// time.
#pragma once

#include "session/backend/engine_protocol.h"

#include <deque>
#include <limits>

class FakeEngineStream : public EngineStream {
public:
    // Bytes the engine writes, readable from `atMs` on.
    void arrive(const std::vector<uint8_t>& bytes, uint64_t atMs = 0);
    void endAt(uint64_t atMs) { endMs_ = atMs; }
    void failWritesAfter(size_t bytes) { writeLimit_ = bytes; }
    void failReads() { readsFail_ = true; }

    long long write(const void* data, size_t length) override;
    long long readSome(void* buffer, size_t length, uint64_t timeoutMs) override;
    bool processEnded() override { return nowMs_ >= endMs_; }
    uint64_t nowMs() override { return nowMs_; }
    void sleepOneMs() override { ++nowMs_; }

    std::vector<uint8_t> written;
    size_t writeCalls = 0;
    size_t pendingBytes() const { return pending_.size(); }

private:
    struct Byte {
        uint8_t value;
        uint64_t atMs;
    };
    std::deque<Byte> pending_;
    uint64_t nowMs_ = 0;
    uint64_t endMs_ = std::numeric_limits<uint64_t>::max();
    size_t writeLimit_ = std::numeric_limits<size_t>::max();
    bool readsFail_ = false;
};

// A response as the engine writes it: the header words, then the blocks.
struct ResponseBuilder {
    uint32_t ok = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> audio;
    std::vector<uint8_t> text;
    std::vector<uint8_t> web;
    uint32_t webStatus = 0;
    uint32_t dirtyDrives = 0;  // bit per drive slot
    uint32_t magic = kAtEngineMagic;
    // Lengths written into the header (the block sizes unless set).
    std::optional<uint32_t> pixelBytes, audioBytes, textBytes, webBytes;

    std::vector<uint8_t> header() const;
    std::vector<uint8_t> bytes() const;  // header and blocks
};
