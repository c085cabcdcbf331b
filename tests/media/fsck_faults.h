// What fsck.fat -n found wrong with a floppy-sized FAT volume.
#pragma once

#include <string>

namespace mediatest {

// The lines of fsck.fat's output that report a fault, one per line; "" for a clean volume.
// fsck.fat 4.2 reads a volume label even where a disk has no extended parameter block
// (as these data disks, laid out like DOS 2 disks, have none) and complains that the
// absent label is empty: that note alone is no fault.
std::string fsckFaults(const std::string& output);

}  // namespace mediatest
