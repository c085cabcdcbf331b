// Directory-entry stamps of the FAT file system.
#pragma once

#include "host/local_clock.h"

#include <cstdint>

// The FAT date ((year - 1980) << 9 | month << 5 | day) and time
// (hour << 11 | minute << 5 | seconds / 2); years outside 1980-2107 are clamped.
struct FatTimestamp {
    uint16_t date = 0;
    uint16_t time = 0;
};

FatTimestamp fatTimestamp(const LocalDateTime& when);
