/*
 * Checks that a notify ends the wait in progress or, sent early, the next one, and that two early
 * notifies end a single wait.
 */
#include "session/machine_session_wake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kLongWaitNs = 60'000'000'000;

TEST(MachineSessionWake, ANotifyEndsTheWaitInProgressOrTheNextOne)
{
    MachineSessionWake wake;
    wake.notify();
    Clock::time_point start = Clock::now();
    wake.wait(kLongWaitNs);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "a notify before the wait is kept";

    std::thread notifier([&] {
        // The sleep lets the wait begin first. Should the notify still win the race, it is kept
        // and the test passes anyway.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.notify();
    });
    start = Clock::now();
    wake.wait(kLongWaitNs);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    notifier.join();
}

TEST(MachineSessionWake, AWaitWithoutANotifyLastsItsTimeOutAndANotifyCountsOnce)
{
    MachineSessionWake wake;
    wake.notify();
    wake.notify();
    wake.wait(kLongWaitNs);
    const Clock::time_point start = Clock::now();
    wake.wait(30'000'000);
    // The bound sits 1 ms under the 30 ms time-out to allow for timer rounding.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(29));
}

}  // namespace
