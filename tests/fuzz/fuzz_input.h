// Reads a fuzzer's input front to back; past the end it answers zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return offset_ >= size_; }
    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    template <typename T>
    const T& pick(const std::vector<T>& choices)
    {
        return choices[byte() % choices.size()];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};
