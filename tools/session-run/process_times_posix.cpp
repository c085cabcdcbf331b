/*
 * Adds the user and system times getrusage reports for the whole process, microseconds scaled to
 * seconds.
 */
#include "tools/session-run/process_times.h"

#include <sys/resource.h>

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
