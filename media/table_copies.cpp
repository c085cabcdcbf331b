/*
 * Tests whether a FAT16 image becomes valid once its first allocation table is copied over its
 * second. It finds the partition, works out where the tables lie from the boot sector, and leaves
 * the verdict to the full validation.
 */
#include "media/table_copies.h"

#include "diskfs/fat16_volume.h"

#include <cstring>
#include <exception>

namespace {

constexpr size_t kPartitionTable = 446;
constexpr size_t kPartitionEntryBytes = 16;

uint32_t read16(const DiskImage& image, size_t offset)
{
    return image[offset] | (image[offset + 1] << 8);
}

uint32_t read32(const DiskImage& image, size_t offset)
{
    return read16(image, offset) | (read16(image, offset + 2) << 16);
}

}  // namespace

// Works on its own copy. A valid image whose tables already agree also gives true, so ask only
// after a failed validation.
bool onlyTableCopiesDisagree(DiskImage image)
{
    if (image.size() < fat16::kMinImageBytes)
        return false;
    // Zero means not found, as real entries start at byte 446.
    size_t entry = 0;
    for (size_t i = 0; i < 4 && entry == 0; ++i) {
        size_t candidate = kPartitionTable + i * kPartitionEntryBytes;
        uint8_t type = image[candidate + 4];
        if (type == 0x04 || type == 0x06 || type == 0x0E)
            entry = candidate;
    }
    if (entry == 0)
        return false;
    uint64_t boot = uint64_t{read32(image, entry + 8)} * fat16::kSectorBytes;
    if (boot + fat16::kSectorBytes > image.size())
        return false;
    uint64_t first = boot + uint64_t{read16(image, boot + 14)} * fat16::kSectorBytes;
    uint64_t tableBytes = uint64_t{read16(image, boot + 22)} * fat16::kSectorBytes;
    // Both tables must fit in the image before the copy below.
    if (tableBytes == 0 || first + 2 * tableBytes > image.size())
        return false;
    std::memcpy(image.data() + first + tableBytes, image.data() + first, tableBytes);
    try {
        validateHardDiskImage(image);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
