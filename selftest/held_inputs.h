// The keys the self-test holds down through operating-system input: each key-down it
// injects is noted, each key-up forgets it, and on any way out (a failure, an exception,
// a time-out, the window closing) the keys still down are released.
#pragma once

#include <cstdint>
#include <vector>

struct HeldKey {
    uint16_t virtualKey = 0;
    bool extended = false;
    bool operator==(const HeldKey&) const = default;
};

class HeldInputs {
public:
    void note(HeldKey key, bool down);
    bool any() const { return !keys_.empty(); }
    bool holds(HeldKey key) const;
    // The keys still down, in the order they went down; none is held afterwards.
    std::vector<HeldKey> takeAll();

private:
    std::vector<HeldKey> keys_;
};
