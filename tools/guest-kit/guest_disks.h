// Raw disk images built byte by byte: a boot floppy carrying a program, plain and
// FAT16-formatted hard disks (the guest kit's blank C:), and a FAT12 floppy with one file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace guestdisks {

using Image = std::vector<unsigned char>;

constexpr std::size_t kFloppy1440Bytes = 1474560;
constexpr std::size_t kFloppy360Bytes = 368640;
constexpr unsigned kHardDiskHeads = 16;
constexpr unsigned kHardDiskSectors = 63;
constexpr std::size_t kSectorBytes = 512;

// A 1.44 MB floppy whose first sectors hold `program` (a boot sector and what follows).
Image bootFloppy(const Image& program);

// A zero-filled hard disk of `cylinders` x 16 heads x 63 sectors.
Image blankHardDisk(unsigned cylinders);

// A hard disk with `mbrCode` (at most 446 bytes) in its master boot record and one
// active partition from cylinder 0, head 1 to the end, formatted as an empty FAT16
// volume that no system has been put on yet.
Image fat16HardDisk(unsigned cylinders, const Image& mbrCode);

// A blank 360 KB FAT12 floppy holding one file, `name` in 8.3 form ("PROG.COM").
Image fat12FloppyWithFile(const std::string& name, const Image& contents);

}  // namespace guestdisks
