#include "session/backend/frame_pixels.h"

#include <atomic>

namespace {

uint64_t nextGeneration()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

const std::vector<uint32_t>& FramePixels::vector() const
{
    static const std::vector<uint32_t> none;
    return buffer_ ? *buffer_ : none;
}

std::vector<uint32_t>& FramePixels::own()
{
    if (!buffer_)
        buffer_ = std::make_shared<std::vector<uint32_t>>();
    else if (buffer_.use_count() > 1)
        buffer_ = std::make_shared<std::vector<uint32_t>>(*buffer_);
    generation_ = nextGeneration();
    return *buffer_;
}

// A whole new picture always takes a new buffer: a buffer once shared with another
// thread is never written again, and nothing is copied only to be overwritten.
void FramePixels::assign(const uint32_t* first, const uint32_t* last)
{
    buffer_ = std::make_shared<std::vector<uint32_t>>(first, last);
    generation_ = nextGeneration();
}

void FramePixels::assign(size_t count, uint32_t value)
{
    buffer_ = std::make_shared<std::vector<uint32_t>>(count, value);
    generation_ = nextGeneration();
}

void FramePixels::resize(size_t count)
{
    own().resize(count);
}

void FramePixels::clear()
{
    buffer_.reset();
    generation_ = nextGeneration();
}

void FramePixels::pop_back()
{
    own().pop_back();
}

uint32_t* FramePixels::data()
{
    return own().data();
}
