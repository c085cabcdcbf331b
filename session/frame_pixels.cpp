/*
 * Copy-on-write storage: buffer_ may have several holders, so mutating calls go through own(),
 * which detaches before writing, while vector() reads without copying. Mutations also take a new
 * generation number, so comparing generations can stand in for comparing pixels.
 */
#include "session/frame_pixels.h"

#include <atomic>

namespace {

uint64_t nextGeneration()
{
    // One counter serves the whole process. Relaxed order is enough because only uniqueness
    // matters; the first value is 1.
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

void FramePixels::assign(const uint32_t* first, const uint32_t* last)
{
    // A shared buffer is not copied only to be overwritten.
    if (buffer_ && buffer_.use_count() > 1)
        buffer_.reset();
    own().assign(first, last);
}

void FramePixels::assign(size_t count, uint32_t value)
{
    if (buffer_ && buffer_.use_count() > 1)
        buffer_.reset();
    own().assign(count, value);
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

// Even a caller that only reads detaches the buffer and changes the generation here; vector() does
// neither.
uint32_t* FramePixels::data()
{
    return own().data();
}
