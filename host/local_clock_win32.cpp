/*
 * Copies the system's local time field by field; SYSTEMTIME already holds the full year and a
 * 1-based month.
 */
#include "host/local_clock.h"

#include <windows.h>

LocalDateTime currentLocalDateTime()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalDateTime when;
    when.year = now.wYear;
    when.month = now.wMonth;
    when.day = now.wDay;
    when.hour = now.wHour;
    when.minute = now.wMinute;
    when.second = now.wSecond;
    return when;
}
