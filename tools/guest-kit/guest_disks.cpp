/*
 * Builds whole disk images in memory and returns them by value. Each builder starts from a
 * zero-filled buffer, so whatever it leaves unwritten reads as empty. formatFat lays out the
 * volume for both formatted images: the hard disk adds a partition table in front of it, and the
 * 360 KB floppy then threads one file through the FATs, root folder and data area. The put helpers
 * check no bounds, so the builders test sizes before they copy caller data.
 */
#include "tools/guest-kit/guest_disks.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace guestdisks {

namespace {

// Stores the low byte first, as PC disk structures expect: 0xAA55 becomes 55 AA. Bits above the
// low 16 are dropped.
void put16(Image& image, std::size_t at, unsigned value)
{
    image[at] = static_cast<unsigned char>(value);
    image[at + 1] = static_cast<unsigned char>(value >> 8);
}

void put32(Image& image, std::size_t at, std::uint32_t value)
{
    put16(image, at, value & 0xFFFF);
    put16(image, at + 2, value >> 16);
}

// Adds no terminator and no padding, so text for a fixed-width field must already be padded with
// spaces to its full width.
void putText(Image& image, std::size_t at, const std::string& text)
{
    std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

struct FatLayout {
    unsigned sectorsPerCluster;
    unsigned rootEntries;
    unsigned fatSectors;
    unsigned totalSectors;
    unsigned sectorsPerTrack;
    unsigned heads;
    unsigned hiddenSectors;
    unsigned char media;
    unsigned char driveNumber;
    const char* fsType;
};

// Writes the boot sector (BIOS parameter block, no boot code), both FATs and an empty
// root folder of a FAT volume whose first sector is `base`.
void formatFat(Image& image, std::size_t base, const FatLayout& fat)
{
    // The image must be zeroed beforehand, because the free FAT entries and the root folder are
    // left as they are. fat.fatSectors must be final, since it places the second FAT.
    const std::size_t boot = base * kSectorBytes;
    image[boot] = 0xEB;
    image[boot + 1] = 0x3C;
    image[boot + 2] = 0x90;
    putText(image, boot + 3, "OXBTEST ");
    put16(image, boot + 11, kSectorBytes);
    image[boot + 13] = static_cast<unsigned char>(fat.sectorsPerCluster);
    put16(image, boot + 14, 1);  // reserved sectors
    image[boot + 16] = 2;        // FATs
    put16(image, boot + 17, fat.rootEntries);
    // The 16-bit field takes totals below 65536; a larger total is stored as 0 here and in the
    // 32-bit field at offset 32 instead. The 720 sectors of the small floppy go here.
    put16(image, boot + 19, fat.totalSectors < 0x10000 ? fat.totalSectors : 0);
    image[boot + 21] = fat.media;
    put16(image, boot + 22, fat.fatSectors);
    put16(image, boot + 24, fat.sectorsPerTrack);
    put16(image, boot + 26, fat.heads);
    put32(image, boot + 28, fat.hiddenSectors);
    put32(image, boot + 32, fat.totalSectors < 0x10000 ? 0 : fat.totalSectors);
    image[boot + 36] = fat.driveNumber;
    image[boot + 38] = 0x29;  // extended boot signature
    put32(image, boot + 39, 0x0B0E5150);
    putText(image, boot + 43, "NO NAME    ");
    putText(image, boot + 54, fat.fsType);
    put16(image, boot + 510, 0xAA55);

    // Compared as strings because == on two char pointers would compare addresses; the trailing
    // spaces are part of the match.
    const bool fat16 = std::string(fat.fsType) == "FAT16   ";
    for (unsigned copy = 0; copy < 2; ++copy) {
        // The 1 skips the reserved boot sector; the second copy follows directly after the first.
        const std::size_t table = boot + (1 + copy * fat.fatSectors) * kSectorBytes;
        image[table] = fat.media;
        image[table + 1] = 0xFF;
        image[table + 2] = 0xFF;
        // Entries 0 and 1 are reserved. Two 12-bit entries fill three bytes, two 16-bit entries
        // fill four, so FAT16 needs one more 0xFF.
        if (fat16)
            image[table + 3] = 0xFF;
    }
}

}  // namespace

Image bootFloppy(const Image& program)
{
    // std::copy does not check its destination, so an oversized program must be refused first.
    if (program.size() > kFloppy1440Bytes)
        throw std::invalid_argument("boot program larger than the floppy");
    Image image(kFloppy1440Bytes, 0);
    std::copy(program.begin(), program.end(), image.begin());
    return image;
}

Image blankHardDisk(unsigned cylinders)
{
    return Image(std::size_t{cylinders} * kHardDiskHeads * kHardDiskSectors * kSectorBytes, 0);
}

Image fat16HardDisk(unsigned cylinders, const Image& mbrCode)
{
    if (mbrCode.size() > 446)
        throw std::invalid_argument("MBR code overlaps the partition table");
    Image image = blankHardDisk(cylinders);
    const unsigned totalDisk = cylinders * kHardDiskHeads * kHardDiskSectors;
    const unsigned first = kHardDiskSectors;  // cylinder 0, head 1, sector 1
    const unsigned count = totalDisk - first;

    std::copy(mbrCode.begin(), mbrCode.end(), image.begin());
    const std::size_t entry = 446;
    const unsigned lastCylinder = cylinders - 1;
    image[entry] = 0x80;  // active
    image[entry + 1] = 1;
    image[entry + 2] = 1;
    image[entry + 3] = 0;
    // Uses the same 65536-sector limit as formatFat, so type 0x04 goes with the 16-bit sector
    // total and 0x06 with the 32-bit one.
    image[entry + 4] = count < 0x10000 ? 0x04 : 0x06;  // FAT16 below / above 32 MB
    image[entry + 5] = kHardDiskHeads - 1;
    // Cylinder bits 8 and 9 share this byte with the 6-bit sector number. With 260 cylinders the
    // last is 259 (0x103), giving 0x7F here and 0x03 in the next byte.
    image[entry + 6] = static_cast<unsigned char>(kHardDiskSectors | ((lastCylinder >> 8) << 6));
    image[entry + 7] = static_cast<unsigned char>(lastCylinder);
    put32(image, entry + 8, first);
    put32(image, entry + 12, count);
    put16(image, 510, 0xAA55);

    FatLayout fat{4, 512, 0, count, kHardDiskSectors, kHardDiskHeads, first, 0xF8, 0x80, "FAT16   "};
    while (count >= 4 * 65525u)  // keep the cluster count a FAT16 one
        fat.sectorsPerCluster *= 2;
    const unsigned rootSectors = fat.rootEntries * 32 / kSectorBytes;
    const unsigned clusters = (count - 1 - rootSectors) / fat.sectorsPerCluster;
    // Two bytes per entry, plus the two reserved entries, rounded up to whole sectors. The cluster
    // count ignores the space the FATs take, so the table comes out slightly roomy, never short.
    // For 20 cylinders: 20097 sectors, 5016 clusters, 10036 bytes, 20 sectors.
    fat.fatSectors = ((clusters + 2) * 2 + kSectorBytes - 1) / kSectorBytes;
    formatFat(image, first, fat);
    return image;
}

Image fat12FloppyWithFile(const std::string& name, const Image& contents)
{
    Image image(kFloppy360Bytes, 0);
    const FatLayout fat{2, 112, 2, 720, 9, 2, 0, 0xFD, 0x00, "FAT12   "};
    formatFat(image, 0, fat);

    const unsigned clusterBytes = fat.sectorsPerCluster * kSectorBytes;
    const unsigned clusters = static_cast<unsigned>((contents.size() + clusterBytes - 1) / clusterBytes);
    const std::size_t fatStart = kSectorBytes;
    const std::size_t rootStart = fatStart + 2 * fat.fatSectors * kSectorBytes;
    const std::size_t dataStart = rootStart + fat.rootEntries * 32;
    // Counts whole clusters, as the last one is allocated in full. Data starts at byte 6144, which
    // leaves room for 354 clusters of 1024 bytes.
    if (dataStart + std::size_t{clusters} * clusterBytes > image.size())
        throw std::invalid_argument("file does not fit the floppy");

    // Clusters 2, 3, ... in a chain; 12-bit entries packed two to three bytes.
    for (unsigned copy = 0; copy < 2; ++copy) {
        const std::size_t table = fatStart + copy * fat.fatSectors * kSectorBytes;
        for (unsigned i = 0; i < clusters; ++i) {
            const unsigned cluster = 2 + i;
            const unsigned next = i + 1 < clusters ? cluster + 1 : 0xFFF;
            // Neighbouring entries share a byte, so each write keeps the other's four bits. For a
            // two-cluster file, cluster 2 (next 3) puts 03 at offset 3, and cluster 3 (end mark
            // 0xFFF) puts F0 and FF at offsets 4 and 5.
            const std::size_t at = table + cluster * 3 / 2;
            if (cluster & 1) {
                image[at] = static_cast<unsigned char>((image[at] & 0x0F) | (next << 4));
                image[at + 1] = static_cast<unsigned char>(next >> 4);
            } else {
                image[at] = static_cast<unsigned char>(next);
                image[at + 1] = static_cast<unsigned char>((image[at + 1] & 0xF0) | (next >> 8));
            }
        }
    }

    std::string base = name, ext;
    if (const auto dot = name.find('.'); dot != std::string::npos) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        throw std::invalid_argument("not an 8.3 name: " + name);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    putText(image, rootStart, base + ext);
    image[rootStart + 11] = 0x20;                            // archive
    put16(image, rootStart + 22, 0);                         // 00:00
    // Years count from 1980 in the bits from 9 up, the month sits in bits 5 to 8 and the day in
    // bits 0 to 4.
    put16(image, rootStart + 24, (45 << 9) | (1 << 5) | 1);  // 2025-01-01
    // An empty file owns no cluster, so its start must be 0, and the chain loop above wrote
    // nothing for it.
    put16(image, rootStart + 26, clusters ? 2 : 0);
    put32(image, rootStart + 28, static_cast<std::uint32_t>(contents.size()));
    std::copy(contents.begin(), contents.end(), image.begin() + static_cast<std::ptrdiff_t>(dataStart));
    return image;
}

}  // namespace guestdisks
