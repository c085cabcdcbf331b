// A frame's pixels shared between the copies of a status: copying shares one buffer,
// and only a change makes a new one. A whole new picture (assign) always does; the
// other changes write in place when no other copy holds the buffer, so they belong to
// one thread. Every change gives the pixels a new generation, unique in the process,
// so two values with the same generation hold the same pixels without comparing them.
// Reads look like a vector's; a reference or iterator from a changing access is valid
// until the value is next copied or changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class FramePixels {
public:
    using value_type = uint32_t;
    using size_type = size_t;
    using reference = uint32_t&;
    using const_reference = const uint32_t&;
    using iterator = uint32_t*;
    using const_iterator = const uint32_t*;

    FramePixels() = default;

    // The generation of these pixels; 0 for no pixels that were never changed.
    uint64_t generation() const { return generation_; }
    // True when both share one buffer (the pixels were not copied).
    bool sharesWith(const FramePixels& other) const { return buffer_ == other.buffer_; }

    bool empty() const { return size() == 0; }
    size_t size() const { return buffer_ ? buffer_->size() : 0; }
    const uint32_t* data() const { return buffer_ ? buffer_->data() : nullptr; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const uint32_t& operator[](size_t index) const { return (*buffer_)[index]; }
    const std::vector<uint32_t>& vector() const;

    // Changing accesses: each gives a new generation.
    void assign(const uint32_t* first, const uint32_t* last);
    void assign(size_t count, uint32_t value);
    void resize(size_t count);
    void clear();
    void pop_back();
    uint32_t* data();
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    uint32_t& operator[](size_t index) { return data()[index]; }

    friend bool operator==(const FramePixels& a, const FramePixels& b)
    {
        return a.buffer_ == b.buffer_ || a.generation_ == b.generation_ || a.vector() == b.vector();
    }
    friend bool operator==(const FramePixels& a, const std::vector<uint32_t>& b) { return a.vector() == b; }

private:
    // The buffer to change: this value's own, copied first when it is shared.
    std::vector<uint32_t>& own();

    std::shared_ptr<std::vector<uint32_t>> buffer_;
    uint64_t generation_ = 0;
};
