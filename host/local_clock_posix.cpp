/*
 * Breaks the current time into local calendar fields.
 */
#include "host/local_clock.h"

#include <ctime>

LocalDateTime currentLocalDateTime()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    LocalDateTime when;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    when.year = parts.tm_year + 1900;
    when.month = parts.tm_mon + 1;
    when.day = parts.tm_mday;
    when.hour = parts.tm_hour;
    when.minute = parts.tm_min;
    when.second = parts.tm_sec;
    return when;
}
