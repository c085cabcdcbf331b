// A compact valid C: image for the diskfs fuzz targets, and the mapping of fuzz input
// onto it. Everything a volume reads before its data clusters (MBR, boot sector, both
// tables, root directory) lies in the first 25,600 bytes, and the base tree's folders
// and small files in the clusters right after, so short inputs reach all of it.
#pragma once

#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzzdisk {

// 1 MBR sector, then the volume: 1 reserved, 2 x 16 table sectors, 16 root sectors
// (256 entries) and 4,085 one-sector clusters, the smallest FAT16 volume.
constexpr uint32_t kPartitionStart = 1;
constexpr uint32_t kTableSectors = 16;
constexpr uint32_t kRootEntries = 256;
constexpr uint32_t kClusters = 4'085;
constexpr uint32_t kVolumeSectors = 1 + 2 * kTableSectors + kRootEntries / 16 + kClusters;
constexpr uint64_t kFatOffset = (kPartitionStart + 1) * 512ull;
constexpr uint64_t kFatBytes = kTableSectors * 512ull;
constexpr uint64_t kDataOffset = kFatOffset + 2 * kFatBytes + kRootEntries * 32ull;

inline void put16(DiskImage& image, uint64_t offset, uint32_t value)
{
    image[offset] = static_cast<uint8_t>(value);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void put32(DiskImage& image, uint64_t offset, uint32_t value)
{
    put16(image, offset, value & 0xFFFF);
    put16(image, offset + 2, value >> 16);
}

// A copy through memcpy: the sanitizer runtime's memmove, which vector copies use,
// goes byte by byte and would dominate every run.
inline void copyImage(DiskImage& to, const DiskImage& from)
{
    to.resize(from.size());
    std::memcpy(to.data(), from.data(), from.size());
}

inline DiskImage cloneImage(const DiskImage& image)
{
    DiskImage copy;
    copyImage(copy, image);
    return copy;
}

inline DiskImage blankDisk()
{
    DiskImage image((kPartitionStart + kVolumeSectors) * 512ull, 0);
    image[446 + 4] = 0x06;
    put32(image, 446 + 8, kPartitionStart);
    put32(image, 446 + 12, kVolumeSectors);
    image[510] = 0x55;
    image[511] = 0xAA;
    const uint64_t boot = kPartitionStart * 512ull;
    put16(image, boot + 11, 512);
    image[boot + 13] = 1;
    put16(image, boot + 14, 1);
    image[boot + 16] = 2;
    put16(image, boot + 17, kRootEntries);
    put16(image, boot + 19, kVolumeSectors);
    image[boot + 21] = 0xF8;
    put16(image, boot + 22, kTableSectors);
    image[boot + 510] = 0x55;
    image[boot + 511] = 0xAA;
    for (uint64_t table : {kFatOffset, kFatOffset + kFatBytes}) {
        put16(image, table, 0xFFF8);
        put16(image, table + 2, 0xFFFF);
    }
    return image;
}

// Windows files and folders for imports, made once per fuzzing process.
class HostTree {
public:
    HostTree()
    {
        root_ = std::filesystem::temp_directory_path() / ("oxb-fuzz-" + std::to_string(getpid()));
        std::filesystem::remove_all(root_);
        write("GAMES/DOOM/DOOM.EXE", 1500);
        write("GAMES/DOOM/SAVES/SLOT1.SAV", 40);
        write("GAMES/README.TXT", 0);
        write("UTILS/TOOL.COM", 700);
        write("Drop Folder/My Letter.txt", 100);
        write("Drop Folder/a.b.c", 513);
        write("Drop Folder/Level one/deep.bin", 1024);
        write("GAME.EXE", 2000);
        write("readme.txt", 10);
    }
    ~HostTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    HostTree(const HostTree&) = delete;
    HostTree& operator=(const HostTree&) = delete;

    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }
    // Every top-level item, for choosing what to import.
    std::vector<std::filesystem::path> items() const
    {
        return {root_ / "GAMES",      root_ / "UTILS",      root_ / "Drop Folder",      root_ / "GAME.EXE",
                root_ / "readme.txt", root_ / "GAMES/DOOM", root_ / "Drop Folder/a.b.c"};
    }

private:
    void write(const std::string& relative, size_t size)
    {
        std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 31 + size));
    }

    std::filesystem::path root_;
};

inline const HostTree& hostTree()
{
    static HostTree tree;
    return tree;
}

// The blank disk with a small tree (made through the library) and one deleted file.
inline const DiskImage& baseDisk()
{
    static const DiskImage base = [] {
        ImportRequest request;
        request.destination = "C:\\";
        DiskImage image = importIntoC(blankDisk(), {hostTree() / "GAMES", hostTree() / "UTILS"}, request).image;
        image = importIntoC(std::move(image), {hostTree() / "GAME.EXE"}, request).image;
        return modifyDosItem(std::move(image), DosItemOperation::Delete, "C:\\GAME.EXE", "");
    }();
    return base;
}

// Fuzz input as patches on an image: records of 4 bytes (offset low, offset high, mode,
// value). The offset is taken modulo the first 48 KB (everything before and around the
// first data clusters). Mode bit 0 sets the byte instead of XOR-ing it; a patch inside
// the first table also goes to the second unless mode bit 1 is set, so that most patched
// images get past the tables' agreement test.
constexpr uint64_t kPatchReach = 48 * 1024;

inline void applyPatches(DiskImage& image, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint64_t offset = (data[i] | (data[i + 1] << 8)) % kPatchReach;
        uint8_t mode = data[i + 2];
        uint8_t value = data[i + 3];
        auto patch = [&](uint64_t at) { image[at] = (mode & 1) ? value : static_cast<uint8_t>(image[at] ^ value); };
        patch(offset);
        if (offset >= kFatOffset && offset < kFatOffset + kFatBytes && !(mode & 2))
            patch(offset + kFatBytes);
    }
}

}  // namespace fuzzdisk
