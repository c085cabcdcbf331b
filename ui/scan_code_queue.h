// Scan codes waiting to be sent to the machine: the timer tick takes at most two a tick,
// none while the machine is paused (they wait and go in order after it resumes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class ScanCodeQueue {
public:
    static constexpr size_t kCodesPerTick = 2;

    void append(const std::vector<uint8_t>& codes) { codes_.insert(codes_.end(), codes.begin(), codes.end()); }

    // The codes to send on this tick, oldest first.
    std::vector<uint8_t> takeForTick(bool paused)
    {
        std::vector<uint8_t> out;
        while (!paused && out.size() < kCodesPerTick && !codes_.empty()) {
            out.push_back(codes_.front());
            codes_.pop_front();
        }
        return out;
    }

    void clear() { codes_.clear(); }
    size_t size() const { return codes_.size(); }
    bool empty() const { return codes_.empty(); }

private:
    std::deque<uint8_t> codes_;
};
