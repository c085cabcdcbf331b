// The monotonic clock that paces the frame loop, in nanoseconds.
#pragma once

#include <cstdint>

class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual int64_t nowNs() = 0;
};

// std::chrono::steady_clock.
SessionClock& steadySessionClock();
