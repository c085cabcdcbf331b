/*
 * Adds the kernel and user times from GetProcessTimes, or gives 0.0 when that call fails.
 */
#include "tools/session-run/process_times.h"

#include <windows.h>

double processCpuSeconds()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    // FILETIME counts 100 ns units, so 10,000,000 make one second.
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}
