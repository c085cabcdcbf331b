// Whether a C: image fails validation only because its two allocation tables differ
// (DOS stopped between writing the first and the second copy).
#pragma once

#include "diskfs/disk_image.h"

// True when the image validates once its second table is made equal to its first.
bool onlyTableCopiesDisagree(DiskImage image);
