// The local date and time that stamps every directory entry written into C:.
// One implementation per platform (local_clock_posix.cpp, local_clock_win32.cpp).
#pragma once

#include <cstdint>

struct LocalDateTime {
    int year = 1980;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalDateTime currentLocalDateTime();

// The FAT date ((year - 1980) << 9 | month << 5 | day) and time
// (hour << 11 | minute << 5 | seconds / 2); years outside 1980-2107 are clamped.
struct FatTimestamp {
    uint16_t date = 0;
    uint16_t time = 0;
};

FatTimestamp fatTimestamp(const LocalDateTime& when);
