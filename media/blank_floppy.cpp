/*
 * Builds a blank FAT12 floppy image by looking up the geometry for the exact capacity,
 * zero-filling the image and writing only the fields that are not zero. These are the boot
 * sector's parameters and signature, and the first three bytes of both allocation tables.
 */
#include "media/blank_floppy.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

struct FloppyGeometry {
    uint64_t capacityBytes;
    uint8_t media;
    uint16_t rootEntries;
    uint16_t sectorsPerTrack;
    uint8_t sectorsPerCluster;
    uint16_t sectorsPerFat;
    uint16_t heads;
};

// The standard formats of 160 KB, 360 KB, 720 KB, 1.2 MB and 1.44 MB disks.
constexpr std::array<FloppyGeometry, 5> kGeometries = {{
    {163'840, 0xFE, 64, 8, 1, 1, 1},
    {368'640, 0xFD, 112, 9, 2, 2, 2},
    {737'280, 0xF9, 112, 9, 2, 3, 2},
    {1'228'800, 0xF9, 224, 15, 1, 7, 2},
    {1'474'560, 0xF0, 224, 18, 1, 9, 2},
}};

constexpr size_t kSectorBytes = 512;

// Stores the low byte first, as FAT fields require: 512 becomes 00 02.
void put16(DiskImage& image, size_t offset, uint16_t value)
{
    image[offset] = static_cast<uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

DiskImage makeBlankFloppyImage(uint64_t capacityBytes)
{
    const FloppyGeometry* geometry = nullptr;
    for (const FloppyGeometry& candidate : kGeometries) {
        if (candidate.capacityBytes == capacityBytes)
            geometry = &candidate;
    }
    if (!geometry)
        throw std::runtime_error("Unsupported blank floppy capacity.");

    // The zeros matter: they mark the clusters as free and the root folder as empty.
    DiskImage image(static_cast<size_t>(capacityBytes), 0);
    const uint8_t jumpToSelf[3] = {0xEB, 0xFE, 0x90};
    std::memcpy(image.data(), jumpToSelf, 3);
    // The name is padded to the eight bytes of its field; the terminator is not copied.
    std::memcpy(image.data() + 3, "OXBRIN  ", 8);
    put16(image, 11, kSectorBytes);
    image[13] = geometry->sectorsPerCluster;
    put16(image, 14, 1);  // reserved sectors
    image[16] = 2;        // tables
    put16(image, 17, geometry->rootEntries);
    put16(image, 19, static_cast<uint16_t>(capacityBytes / kSectorBytes));
    image[21] = geometry->media;
    put16(image, 22, geometry->sectorsPerFat);
    put16(image, 24, geometry->sectorsPerTrack);
    put16(image, 26, geometry->heads);
    image[510] = 0x55;
    image[511] = 0xAA;
    for (size_t table = 0; table < 2; ++table) {
        // The tables follow the boot sector directly: at 1.44 MB they start at bytes 512 and 512 +
        // 9 * 512 = 5120.
        size_t offset = kSectorBytes + table * kSectorBytes * geometry->sectorsPerFat;
        // These three bytes are the two reserved 12-bit entries: F0 FF FF holds 0xFF0 and 0xFFF.
        image[offset] = geometry->media;
        image[offset + 1] = 0xFF;
        image[offset + 2] = 0xFF;
    }
    return image;
}
