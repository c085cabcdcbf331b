/*
 * Packs a local date and time into two 16-bit FAT words; 13:45:31 becomes time 0x6DAF, the odd
 * second being lost.
 */
#include "diskfs/fat_timestamp.h"

#include <algorithm>

FatTimestamp fatTimestamp(const LocalDateTime& when)
{
    // Seven bits of year from 1980: the format ends with 2107.
    int year = std::clamp(when.year, 1980, 2107);
    FatTimestamp stamp;
    stamp.date = static_cast<uint16_t>(((year - 1980) << 9) | ((when.month & 0x0F) << 5) | (when.day & 0x1F));
    stamp.time =
        static_cast<uint16_t>(((when.hour & 0x1F) << 11) | ((when.minute & 0x3F) << 5) | ((when.second / 2) & 0x1F));
    return stamp;
}
