/*
 * Serves one shared clock, built on first use; its readings have an arbitrary origin, so only
 * differences between them carry meaning.
 */
#include "session/session_clock.h"

#include <chrono>

namespace {

class SteadySessionClock final : public SessionClock {
public:
    int64_t nowNs() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

SessionClock& steadySessionClock()
{
    static SteadySessionClock clock;
    return clock;
}
