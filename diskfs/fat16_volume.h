// The C: volume: one whole raw, MBR-partitioned FAT16 hard-disk image seen for one
// operation. Construction validates everything (partition table, boot sector,
// geometry, cluster count, agreement of the two allocation tables, the whole
// directory tree) so that every later step works on structures known to lie inside
// the image. Folders are named by their first cluster, 0 being the root directory;
// names are the 11-byte form of dos_name.h.
#pragma once

#include "diskfs/disk_image.h"
#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "diskfs/dos_name.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A resolved DOS item: the folder that holds it and its 32-byte directory entry.
struct ItemRef {
    uint32_t parentCluster = 0;
    uint64_t entryOffset = 0;
};

namespace fat16 {
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kEntryBytes = 32;
constexpr uint64_t kMinImageBytes = 2'097'152;
constexpr uint64_t kMaxImageBytes = 536'870'912;
constexpr uint64_t kMinClusters = 4'085;
constexpr uint64_t kMaxClusters = 65'524;
constexpr int kMaxTreeDepth = 63;

// First byte of a directory entry.
constexpr uint8_t kEndOfFolder = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kDotEntry = 0x2E;

// Attribute bits. Long-name fragments (0x0F) carry the volume-label bit too.
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrFolder = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint64_t kLongNameChecksum = 13;  // in a long-name fragment: checksum of its short name

// Allocation table values.
constexpr uint16_t kFreeCluster = 0x0000;
constexpr uint16_t kFirstEndOfChain = 0xFFF8;
constexpr uint16_t kEndOfChain = 0xFFFF;

// Byte offsets inside a directory entry.
constexpr uint64_t kEntryAttribute = 11;
constexpr uint64_t kEntryTime = 22;
constexpr uint64_t kEntryDate = 24;
constexpr uint64_t kEntryFirstCluster = 26;
constexpr uint64_t kEntrySize = 28;
}  // namespace fat16

class Fat16Volume {
public:
    // Owns the image and may change it; validates it whole.
    explicit Fat16Volume(DiskImage image);
    // A read-only view of an image that outlives the volume; validates it whole.
    // Changing operations on such a volume throw std::logic_error.
    explicit Fat16Volume(DiskImageView view);

    Fat16Volume(const Fat16Volume&) = delete;
    Fat16Volume& operator=(const Fat16Volume&) = delete;

    // Moves the (changed) image out of an owning volume.
    DiskImage takeImage();
    // Copies what folder listings and path resolution read (everything before the data
    // area and every folder's clusters) and lets go of the image, which may then change
    // or go away. Reading a file's data afterwards, or changing anything, throws
    // std::logic_error.
    void keepFolderStructureOnly();

    uint64_t fatOffset() const { return fatOffset_; }
    uint64_t fatBytes() const { return fatBytes_; }
    uint64_t rootDirOffset() const { return rootDirOffset_; }
    uint64_t rootDirBytes() const { return rootDirBytes_; }
    uint64_t dataOffset() const { return dataOffset_; }
    uint64_t clusterBytes() const { return clusterBytes_; }
    uint64_t clusterCount() const { return clusterCount_; }
    uint64_t clusterOffset(uint32_t cluster) const { return dataOffset_ + (cluster - 2ull) * clusterBytes_; }
    uint16_t fatEntry(uint32_t cluster) const;
    // The 32 bytes of the directory entry at an image offset.
    const uint8_t* entryAt(uint64_t entryOffset) const { return bytesAt(entryOffset, fat16::kEntryBytes); }
    uint64_t imageBytes() const { return size_; }

    // Cluster chains, slots and the tree check.
    std::vector<uint32_t> clusterChain(uint32_t first) const;
    std::vector<uint64_t> folderSlots(uint32_t folder) const;
    void checkTree(uint32_t folder, int depth);

    // Allocation, entries and folders.
    void setFatEntry(uint32_t cluster, uint16_t value);
    uint32_t allocateChain(uint64_t byteCount);
    uint64_t takeFreeSlot(uint32_t folder);
    void writeEntry(uint64_t slot, const DosName& name, uint8_t attribute, uint32_t firstCluster, uint32_t size);
    bool nameExists(uint32_t folder, const DosName& name) const;
    uint64_t findEntry(uint32_t folder, const DosName& name) const;
    uint32_t createFolder(uint32_t parent, const DosName& name);
    void removeItem(uint64_t entryOffset);
    // Deletes the long-name fragments that belong to an entry of the folder (the run
    // just before it carrying its short name's checksum).
    void removeLongName(uint32_t folder, uint64_t entryOffset);

    // Names and paths (dos_paths.cpp).
    DosName uniqueDosName(uint32_t folder, const std::filesystem::path& windowsPath, bool isFolder) const;
    uint32_t resolveFolder(std::string_view dosPath) const;
    ItemRef resolveItem(std::string_view dosPath) const;

    // Browsing and item changes (dos_items.cpp).
    std::vector<DosDirEntry> listFolder(std::string_view dosPath) const;
    std::vector<uint8_t> readFile(std::string_view dosPath) const;
    void modifyItem(DosItemOperation operation, std::string_view dosPath, std::string_view newName);

    // Import (dos_import.cpp).
    ImportResult importItems(const std::vector<std::filesystem::path>& paths, const ImportRequest& request);
    void importPath(uint32_t folder, const std::filesystem::path& windowsPath, int depth);
    ConflictPolicy policyFor(const std::string& name);
    uint32_t filesImported() const { return filesImported_; }

    // Export (dos_export.cpp).
    void exportItem(std::string_view dosPath, const std::filesystem::path& windowsPath) const;
    void exportEntry(uint64_t entryOffset, const std::filesystem::path& windowsPath) const;

private:
    struct NewFolder {
        uint32_t cluster = 0;
        uint64_t entryOffset = 0;
    };

    void validate();
    // Calls visit(slot offset) for the folder's slots in order until it returns true;
    // true when a visit stopped the walk.
    template <typename Visit>
    bool walkSlots(uint32_t folder, Visit&& visit) const
    {
        if (folder == 0) {
            for (uint64_t k = 0; k * fat16::kEntryBytes < rootDirBytes_; ++k) {
                if (visit(rootDirOffset_ + k * fat16::kEntryBytes))
                    return true;
            }
            return false;
        }
        for (uint32_t cluster : clusterChain(folder)) {
            uint64_t base = clusterOffset(cluster);
            for (uint64_t k = 0; k * fat16::kEntryBytes < clusterBytes_; ++k) {
                if (visit(base + k * fat16::kEntryBytes))
                    return true;
            }
        }
        return false;
    }
    const uint8_t* bytesAt(uint64_t offset, uint64_t length) const;
    const uint8_t* heldBytesAt(uint64_t offset, uint64_t length) const;
    void collectFolderClusters(uint32_t folder, std::vector<uint32_t>& clusters) const;
    uint8_t* mutableBytesAt(uint64_t offset, uint64_t length);
    uint16_t read16(uint64_t offset) const;
    uint32_t read32(uint64_t offset) const;
    uint8_t entryAttribute(uint64_t entryOffset) const { return bytesAt(entryOffset + fat16::kEntryAttribute, 1)[0]; }
    uint32_t entryFirstCluster(uint64_t entryOffset) const { return read16(entryOffset + fat16::kEntryFirstCluster); }
    uint32_t entrySize(uint64_t entryOffset) const { return read32(entryOffset + fat16::kEntrySize); }
    NewFolder createFolderEntry(uint32_t parent, const DosName& name);
    void importFolder(uint32_t folder, const std::filesystem::path& windowsPath, int depth);
    void importFile(uint32_t folder, const std::filesystem::path& windowsPath);
    // Records the DOS path (after C:) of a folder that receives imported items, or
    // fails when DOS could not reach it.
    void noteImportFolder(uint32_t cluster, std::string dosPath);

    DiskImage image_;                 // owned bytes; empty for a read-only view
    const uint8_t* bytes_ = nullptr;  // the image, owned or viewed
    uint8_t* writable_ = nullptr;     // null for a read-only view
    uint64_t size_ = 0;

    // What keepFolderStructureOnly kept: the bytes before the data area, and the
    // clusters of every folder (heldClusterIndex_ gives each one's place plus one, 0 when
    // it is not held).
    std::vector<uint8_t> heldPrefix_;
    std::vector<uint8_t> heldClusters_;
    std::vector<uint32_t> heldClusterIndex_;

    uint64_t fatOffset_ = 0;
    uint64_t fatBytes_ = 0;
    uint64_t rootDirOffset_ = 0;
    uint64_t rootDirBytes_ = 0;
    uint64_t dataOffset_ = 0;
    uint64_t clusterBytes_ = 0;
    uint64_t clusterCount_ = 0;

    // Import state.
    uint32_t filesImported_ = 0;
    uint32_t entriesVisited_ = 0;
    std::set<uint64_t> touchedEntries_;
    std::map<uint32_t, std::string> importFolderPaths_;  // by cluster; "" is the root
    ConflictPolicy policy_ = ConflictPolicy::KeepBoth;
    std::function<ConflictPolicy(const std::string&)> askConflict_;

    // Clusters met by the tree check, one flag per cluster number.
    std::vector<uint8_t> usedClusters_;
    // Per-chain marks for the cycle test: a cluster is in the current chain when its
    // mark equals the chain's stamp.
    mutable std::vector<uint32_t> chainMarks_;
    mutable uint32_t chainStamp_ = 0;
    // Every cluster below this one is known to be in use.
    uint32_t lowestMaybeFree_ = 2;
};

// Validates a C: image whole; throws with the sentence of the first failing check.
void validateHardDiskImage(DiskImageView image);
