// The local date and time of the host (for stamps such as directory entries).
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
