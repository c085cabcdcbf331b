/*
 * Builds a FAT16 hard-disk image in memory and edits it byte by byte. The constructor writes the
 * MBR and boot sector and works out where the tables, root and data start; later calls rely on
 * those offsets. Files and folders get their clusters from allocate, which links them through
 * setFat, and then a directory entry in a free slot from slots. A folder must be added before its
 * contents, because its first cluster number is what names it as a parent.
 */
#include "tests/support/test_disk.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testdisk {

// Splits at the first dot and pads with spaces, so "A.B" becomes A, seven spaces, B, two spaces.
// Longer parts are cut to 8 and 3 characters. LONGNAM.TXT also has 11 characters but is still
// split, as its dot is not first.
std::string padName(const std::string& displayName)
{
    // Already the 11-byte form (dot entries included).
    if (displayName.size() == 11 && (displayName.find('.') == std::string::npos || displayName[0] == '.'))
        return displayName;
    size_t dot = displayName.find('.');
    std::string base = displayName.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : displayName.substr(dot + 1);
    base.resize(8, ' ');
    extension.resize(3, ' ');
    return base + extension;
}

std::vector<uint8_t> pattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    // Multiples of 7 repeat every 256 bytes, so i >> 9 adds one per 512-byte sector: byte 512 is
    // seed + 1, and neighbouring sectors differ.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return bytes;
}

std::string numbered(const std::string& prefix, int number)
{
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

TestDisk::TestDisk(const Layout& layout) : image(layout.imageBytes, 0), partitionStart_(layout.partitionStart)
{
    const uint64_t partitionSectors = layout.imageBytes / 512 - layout.partitionStart;
    const uint64_t total = layout.totalSectors ? layout.totalSectors : partitionSectors;
    const uint64_t rootSectors = (layout.rootEntries * 32ull + 511) / 512;
    uint64_t tableSectors = layout.sectorsPerTable;
    if (tableSectors == 0) {
        // Grow the tables until they hold every cluster left after them.
        tableSectors = 1;
        // Larger tables leave fewer clusters, so both sides change each round. A cluster needs 2
        // bytes, and entries 0 and 1 take 4 more. The default layout stops at 32 sectors: 8094
        // clusters need 16192 of 16384 bytes, while 31 sectors hold 15872 of the 16196 needed.
        for (;;) {
            uint64_t clusters =
                (total - layout.reservedSectors - 2 * tableSectors - rootSectors) / layout.sectorsPerCluster;
            if (tableSectors * 512 >= 2 * clusters + 4)
                break;
            ++tableSectors;
        }
    }

    // MBR: one partition entry and the signature.
    image[446 + 4] = layout.partitionType;
    put32(446 + 8, layout.partitionStart);
    put32(446 + 12, static_cast<uint32_t>(partitionSectors));
    image[510] = 0x55;
    image[511] = 0xAA;

    // Boot sector.
    const uint64_t boot = bootOffset();
    image[boot + 0] = 0xEB;
    image[boot + 1] = 0x3C;
    image[boot + 2] = 0x90;
    std::memcpy(&image[boot + 3], "OXBTEST ", 8);
    put16(boot + 11, 512);
    image[boot + 13] = layout.sectorsPerCluster;
    put16(boot + 14, layout.reservedSectors);
    image[boot + 16] = 2;
    put16(boot + 17, layout.rootEntries);
    // The sector count goes in the 16-bit field if it fits, otherwise in the 32-bit one; the other
    // field stays zero.
    if (total < 0x10000)
        put16(boot + 19, static_cast<uint16_t>(total));
    else
        put32(boot + 32, static_cast<uint32_t>(total));
    image[boot + 21] = 0xF8;
    put16(boot + 22, static_cast<uint16_t>(tableSectors));
    image[boot + 510] = 0x55;
    image[boot + 511] = 0xAA;

    fatOffset = boot + layout.reservedSectors * 512ull;
    fatBytes = tableSectors * 512;
    rootOffset = fatOffset + 2 * fatBytes;
    rootBytes = rootSectors * 512;
    dataOffset = rootOffset + rootBytes;
    clusterBytes = layout.sectorsPerCluster * 512ull;
    clusterCount = static_cast<uint32_t>((boot + total * 512 - dataOffset) / clusterBytes);

    // Media byte and end mark in entries 0 and 1, as formatters write them.
    setFat(0, 0xFFF8);
    setFat(1, 0xFFFF);
}

void TestDisk::put16(uint64_t offset, uint16_t value)
{
    image.at(offset) = static_cast<uint8_t>(value);
    image.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void TestDisk::put32(uint64_t offset, uint32_t value)
{
    put16(offset, static_cast<uint16_t>(value));
    put16(offset + 2, static_cast<uint16_t>(value >> 16));
}

uint16_t TestDisk::get16(uint64_t offset) const
{
    return static_cast<uint16_t>(image.at(offset) | (image.at(offset + 1) << 8));
}

uint32_t TestDisk::get32(uint64_t offset) const
{
    return get16(offset) | (static_cast<uint32_t>(get16(offset + 2)) << 16);
}

void TestDisk::setFat(uint32_t cluster, uint16_t value)
{
    put16(fatOffset + 2ull * cluster, value);
    put16(fatOffset + fatBytes + 2ull * cluster, value);
}

uint16_t TestDisk::fat(uint32_t cluster) const
{
    return get16(fatOffset + 2ull * cluster);
}

// Finds all the clusters before changing the image, so a full disk throws with nothing written.
// Zero bytes take no cluster and give 0, which addFile stores as an empty file's first cluster.
uint16_t TestDisk::allocate(uint64_t bytes, const std::vector<uint8_t>* data)
{
    uint64_t needed = (bytes + clusterBytes - 1) / clusterBytes;
    std::vector<uint32_t> taken;
    for (uint32_t c = 2; c < clusterCount + 2 && taken.size() < needed; ++c) {
        if (fat(c) == 0)
            taken.push_back(c);
    }
    if (taken.size() < needed)
        throw std::runtime_error("test disk full");
    for (size_t i = 0; i < taken.size(); ++i) {
        setFat(taken[i], i + 1 < taken.size() ? static_cast<uint16_t>(taken[i + 1]) : 0xFFFF);
        // Clearing first gives a new folder its end marks and leaves zeros after the last piece of
        // data.
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(clusterOffset(taken[i])), clusterBytes, 0);
        if (data) {
            uint64_t from = i * clusterBytes;
            // The last piece may be short: 1300 bytes in 512-byte clusters are copied as 512, 512
            // and 276.
            uint64_t part = std::min<uint64_t>(clusterBytes, data->size() - std::min<uint64_t>(from, data->size()));
            std::copy_n(data->begin() + static_cast<std::ptrdiff_t>(from), part,
                        image.begin() + static_cast<std::ptrdiff_t>(clusterOffset(taken[i])));
        }
    }
    return taken.empty() ? 0 : static_cast<uint16_t>(taken.front());
}

// The root is one fixed run of 32-byte slots; other folders follow their cluster chain until a
// value outside 2 to 0xFFF7.
std::vector<uint64_t> TestDisk::slots(uint32_t folder) const
{
    std::vector<uint64_t> result;
    if (folder == 0) {
        for (uint64_t k = 0; k * 32 < rootBytes; ++k)
            result.push_back(rootOffset + 32 * k);
        return result;
    }
    for (uint32_t c = folder; c >= 2 && c < 0xFFF8; c = fat(c)) {
        for (uint64_t k = 0; k * 32 < clusterBytes; ++k)
            result.push_back(clusterOffset(c) + 32 * k);
    }
    return result;
}

uint64_t TestDisk::entryOffset(uint32_t folder, const std::string& name) const
{
    std::string padded = padName(name);
    for (uint64_t slot : slots(folder)) {
        if (image[slot] == 0)
            return 0;
        if (image[slot] != 0xE5 && std::memcmp(&image[slot], padded.data(), 11) == 0)
            return slot;
    }
    return 0;
}

// Takes the first unused or deleted slot without looking for an equal name, so adding a name twice
// gives two entries.
uint64_t TestDisk::addEntry(uint32_t parent, const std::string& name, uint8_t attribute, uint16_t firstCluster,
                            uint32_t size)
{
    std::string padded = padName(name);
    for (uint64_t slot : slots(parent)) {
        if (image[slot] != 0 && image[slot] != 0xE5)
            continue;
        std::memcpy(&image[slot], padded.data(), 11);
        image[slot + 11] = attribute;
        put16(slot + 22, 0x6000);  // 12:00:00
        put16(slot + 24, 0x5A21);  // 2025-01-01
        put16(slot + 26, firstCluster);
        put32(slot + 28, size);
        return slot;
    }
    if (parent == 0)
        throw std::runtime_error("test root full");
    // A full subfolder grows by one cluster.
    uint32_t last = parent;
    while (fat(last) < 0xFFF8)
        last = fat(last);
    // allocate has already cleared the new cluster and marked it as a chain end, so the repeated
    // call finds a free slot there.
    setFat(last, allocate(clusterBytes));
    return addEntry(parent, name, attribute, firstCluster, size);
}

// The new cluster is empty, so the dot entries land in its first two slots. A parent of 0 goes
// into ".." unchanged, which is how FAT refers to the root.
uint32_t TestDisk::addFolder(uint32_t parent, const std::string& name)
{
    uint16_t cluster = allocate(clusterBytes);
    addEntry(parent, name, 0x10, cluster, 0);
    addEntry(cluster, ".          ", 0x10, cluster, 0);
    addEntry(cluster, "..         ", 0x10, static_cast<uint16_t>(parent), 0);
    return cluster;
}

uint64_t TestDisk::addFile(uint32_t parent, const std::string& name, const std::vector<uint8_t>& data)
{
    uint16_t first = allocate(data.size(), &data);
    return addEntry(parent, name, 0x20, first, static_cast<uint32_t>(data.size()));
}

// Exceptions of other kinds, such as std::out_of_range, pass through to the caller.
std::string thrown(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

}  // namespace testdisk
