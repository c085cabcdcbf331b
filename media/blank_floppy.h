// An empty FAT12 data floppy of one of the five PC sizes, built in memory: boot
// sector (its code a jump to itself), two empty tables and an empty root folder.
#pragma once

#include "diskfs/disk_image.h"

#include <cstdint>

// Raises "Unsupported blank floppy capacity." for any other size.
DiskImage makeBlankFloppyImage(uint64_t capacityBytes);
