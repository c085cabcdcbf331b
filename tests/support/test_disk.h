// Small FAT16 hard-disk images built byte by byte for the disk tests, independent
// of the code under test: an MBR with one partition, a boot sector, two tables, a
// root directory and whatever files and folders a test adds.
#pragma once

#include "diskfs/disk_image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testdisk {

struct Layout {
    uint64_t imageBytes = 4 * 1024 * 1024;
    uint32_t partitionStart = 1;  // sector
    uint8_t partitionType = 0x06;
    uint8_t sectorsPerCluster = 1;
    uint16_t reservedSectors = 1;
    uint16_t rootEntries = 512;
    uint32_t totalSectors = 0;     // 0: the whole partition
    uint16_t sectorsPerTable = 0;  // 0: just enough for the clusters
};

class TestDisk {
public:
    explicit TestDisk(const Layout& layout = {});

    DiskImage image;
    uint64_t fatOffset = 0;
    uint64_t fatBytes = 0;
    uint64_t rootOffset = 0;
    uint64_t rootBytes = 0;
    uint64_t dataOffset = 0;
    uint64_t clusterBytes = 0;
    uint32_t clusterCount = 0;

    // name: the 11-byte form (no dot, or a dot entry), or NAME.EXT to be padded. parent: folder cluster, 0 = root.
    uint32_t addFolder(uint32_t parent, const std::string& name);
    uint64_t addFile(uint32_t parent, const std::string& name, const std::vector<uint8_t>& data);
    uint64_t addEntry(uint32_t parent, const std::string& name, uint8_t attribute, uint16_t firstCluster,
                      uint32_t size);
    // A chain of the lowest free clusters for the bytes, filled with data when given.
    uint16_t allocate(uint64_t bytes, const std::vector<uint8_t>* data = nullptr);
    void setFat(uint32_t cluster, uint16_t value);  // both tables
    uint16_t fat(uint32_t cluster) const;           // first table
    uint64_t clusterOffset(uint32_t cluster) const { return dataOffset + (cluster - 2ull) * clusterBytes; }
    std::vector<uint64_t> slots(uint32_t folder) const;
    uint64_t entryOffset(uint32_t folder, const std::string& name) const;  // 0 when absent

    void put16(uint64_t offset, uint16_t value);
    void put32(uint64_t offset, uint32_t value);
    uint16_t get16(uint64_t offset) const;
    uint32_t get32(uint64_t offset) const;
    uint64_t bootOffset() const { return partitionStart_ * 512ull; }

private:
    uint32_t partitionStart_ = 0;
};

std::string padName(const std::string& displayName);  // NAME.EXT -> 11 bytes
std::vector<uint8_t> pattern(size_t length, uint8_t seed);
// prefix followed by the number in decimal ("F" 12 -> "F12").
std::string numbered(const std::string& prefix, int number);
// The message of the std::runtime_error the action throws, or "" when it throws none.
std::string thrown(const std::function<void()>& action);

}  // namespace testdisk
