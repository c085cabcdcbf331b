// An in-memory disk image for disk controller tests, behind HostFileOps.
//
// Every sector that was never written carries its own number: byte i of sector n is
// byte (i % 4) of n, little-endian. Storage is sparse, so images of any size (up to
// hundreds of megabytes) cost only the sectors written. Like a real file, a write past
// the end makes the image grow, so tests can see that it never happens. Faults can be
// injected per operation.
#pragma once

#include "pc/disk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

namespace testsupport {

class SectorImage {
public:
    static constexpr int64_t kSectorBytes = 512;

    explicit SectorImage(int64_t size_bytes, bool writable = true) : size_(size_bytes), writable_(writable) {}

    // The byte a sector numbered by its position carries when never written.
    static uint8_t numbered_byte(int64_t offset)
    {
        const uint64_t sector = static_cast<uint64_t>(offset / kSectorBytes);
        return static_cast<uint8_t>(sector >> (8 * (offset % 4)));
    }

    int64_t size() const { return size_; }
    bool writable() const { return writable_; }
    int64_t position() const { return position_; }
    int close_calls() const { return close_calls_; }
    int writes() const { return writes_; }

    uint8_t byte_at(int64_t offset) const
    {
        const auto page = pages_.find(offset / kSectorBytes);
        return page == pages_.end() ? numbered_byte(offset) : page->second[offset % kSectorBytes];
    }

    // Faults. A count of n lets n more calls succeed, then every call fails.
    int reads_before_failure = -1;  // -1: never fails
    int writes_before_failure = -1;
    bool seek_fails = false;
    bool tell_fails = false;
    bool flush_fails = false;
    bool short_reads = false;  // reads deliver one byte less than asked

    static HostFileOps ops()
    {
        HostFileOps table;
        table.read = [](void* handle, void* buffer, int32_t length) { return self(handle)->read(buffer, length); };
        table.write = [](void* handle, const void* data, int32_t length) { return self(handle)->write(data, length); };
        table.seek = [](void* handle, int64_t offset, int32_t origin) { return self(handle)->seek(offset, origin); };
        table.tell = [](void* handle) { return self(handle)->tell_fails ? int64_t{-1} : self(handle)->position_; };
        table.close = [](void* handle) { ++self(handle)->close_calls_; };
        table.flush = [](void* handle) { return !self(handle)->flush_fails; };
        table.writable = [](void* handle) { return self(handle)->writable_; };
        return table;
    }

private:
    static SectorImage* self(void* handle) { return static_cast<SectorImage*>(handle); }

    static bool take(int& budget)
    {
        if (budget == 0) {
            return false;
        }
        if (budget > 0) {
            --budget;
        }
        return true;
    }

    int32_t read(void* buffer, int32_t length)
    {
        if (length < 0 || !take(reads_before_failure)) {
            return -1;
        }
        int64_t available = std::max<int64_t>(0, std::min<int64_t>(length, size_ - position_));
        if (short_reads && available > 0) {
            --available;
        }
        auto* out = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < available; ++i) {
            out[i] = byte_at(position_ + i);
        }
        position_ += available;
        return static_cast<int32_t>(available);
    }

    int32_t write(const void* data, int32_t length)
    {
        if (length < 0 || !writable_ || !take(writes_before_failure)) {
            return -1;
        }
        const auto* in = static_cast<const uint8_t*>(data);
        for (int32_t i = 0; i < length; ++i) {
            const int64_t offset = position_ + i;
            auto page = pages_.find(offset / kSectorBytes);
            if (page == pages_.end()) {
                std::array<uint8_t, kSectorBytes> fresh;
                for (int64_t j = 0; j < kSectorBytes; ++j) {
                    fresh[j] = numbered_byte(offset / kSectorBytes * kSectorBytes + j);
                }
                page = pages_.emplace(offset / kSectorBytes, fresh).first;
            }
            page->second[offset % kSectorBytes] = in[i];
        }
        position_ += length;
        size_ = std::max(size_, position_);
        ++writes_;
        return length;
    }

    int32_t seek(int64_t offset, int32_t origin)
    {
        if (seek_fails || (origin != DISK_SEEK_SET && origin != DISK_SEEK_END)) {
            return -1;
        }
        const int64_t target = origin == DISK_SEEK_END ? size_ + offset : offset;
        if (target < 0) {
            return -1;
        }
        position_ = target;
        return 0;
    }

    int64_t size_ = 0;
    bool writable_ = true;
    int64_t position_ = 0;
    int close_calls_ = 0;
    int writes_ = 0;
    std::map<int64_t, std::array<uint8_t, kSectorBytes>> pages_;
};

}  // namespace testsupport
