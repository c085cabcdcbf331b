// Validation, cluster chains, directory slots, allocation and removal on the C: volume.
#include "diskfs/fat16_volume.h"

#include "diskfs/fat_timestamp.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace fat16;

namespace {

// Master boot record and boot sector fields.
constexpr uint64_t kSignatureOffset = 510;
constexpr uint64_t kPartitionTable = 446;
constexpr uint64_t kPartitionEntryBytes = 16;
constexpr uint64_t kPartitionType = 4;
constexpr uint64_t kPartitionFirstSector = 8;
constexpr uint64_t kPartitionSectorCount = 12;
constexpr uint64_t kBootBytesPerSector = 11;
constexpr uint64_t kBootSectorsPerCluster = 13;
constexpr uint64_t kBootReservedSectors = 14;
constexpr uint64_t kBootTableCount = 16;
constexpr uint64_t kBootRootEntries = 17;
constexpr uint64_t kBootTotalSectors16 = 19;
constexpr uint64_t kBootSectorsPerTable = 22;
constexpr uint64_t kBootTotalSectors32 = 32;

// FAT16 partition types: under 32 MB, over 32 MB (CHS), over 32 MB (LBA).
bool isFat16PartitionType(uint8_t type)
{
    return type == 0x04 || type == 0x06 || type == 0x0E;
}

[[noreturn]] void fail(const char* sentence)
{
    throw std::runtime_error(sentence);
}

constexpr const char* kNotAHardDisk =
    "Choose a raw partitioned FAT16 hard disk (2 to 512 MB). VHD/VHDX/QCOW and floppy images are not supported as C:.";
constexpr const char* kBadPartition = "C: has an invalid FAT16 partition.";
constexpr const char* kNoSpace = "C: does not have enough free space. Nothing was imported.";

}  // namespace

// bytes_ and writable_ are taken from image_ after the move, because the member is the buffer that
// lives as long as the volume. validate() reads through bytes_ and size_, so it comes last.
Fat16Volume::Fat16Volume(DiskImage image) : image_(std::move(image))
{
    bytes_ = image_.data();
    writable_ = image_.data();
    size_ = image_.size();
    validate();
}

// writable_ stays null here, and that is what makes mutableBytesAt and takeImage refuse to work on
// a view.
Fat16Volume::Fat16Volume(DiskImageView view) : bytes_(view.data()), size_(view.size())
{
    validate();
}

DiskImage Fat16Volume::takeImage()
{
    if (!writable_)
        throw std::logic_error("a read-only C: view has no image to hand back");
    // With size_ at zero, a later read of even one byte fails the range check in bytesAt instead
    // of following a pointer into the moved image.
    bytes_ = nullptr;
    writable_ = nullptr;
    size_ = 0;
    return std::move(image_);
}

void Fat16Volume::keepFolderStructureOnly()
{
    // A second call finds bytes_ null and leaves what is already held untouched.
    if (!bytes_)
        return;
    std::vector<uint32_t> folders;
    // The walk reads entries through bytes_, so it has to finish before the image is released. The
    // root has no clusters to list; its slots lie in the prefix copied next.
    collectFolderClusters(0, folders);
    heldPrefix_.assign(bytes_, bytes_ + dataOffset_);
    // Indexed directly by cluster number. Numbering starts at 2, so the highest is clusterCount_ +
    // 1.
    heldClusterIndex_.assign(clusterCount_ + 2, 0);
    heldClusters_.clear();
    heldClusters_.reserve(folders.size() * clusterBytes_);
    for (uint32_t cluster : folders) {
        const uint8_t* data = bytes_ + clusterOffset(cluster);
        heldClusters_.insert(heldClusters_.end(), data, data + clusterBytes_);
        // Taken after the append, so the first folder cluster gets 1, the second 2, and 0 is left
        // to mean not held.
        heldClusterIndex_[cluster] = static_cast<uint32_t>(heldClusters_.size() / clusterBytes_);
    }
    // size_ keeps its value, so bytesAt still checks offsets against the original image length and
    // then turns to the held copies.
    image_ = DiskImage();
    bytes_ = nullptr;
    writable_ = nullptr;
}

// Every cluster of the folder's subfolders, depth first (the tree check bounds the walk).
void Fat16Volume::collectFolderClusters(uint32_t folder, std::vector<uint32_t>& clusters) const
{
    walkSlots(folder, [&](uint64_t slot) {
        const uint8_t* entry = entryAt(slot);
        if (entry[0] == kEndOfFolder)
            return true;
        // Dot entries point back to the folder itself and its parent, so following them would
        // never end.
        if (entry[0] == kDotEntry || entry[0] == kDeleted || (entry[kEntryAttribute] & kAttrVolumeLabel) ||
            !(entry[kEntryAttribute] & kAttrFolder))
            return false;
        // Not 0 for a folder, since checkTree refuses one with an empty chain; 0 would start the
        // walk over at the root.
        uint32_t first = entryFirstCluster(slot);
        std::vector<uint32_t> chain = clusterChain(first);
        clusters.insert(clusters.end(), chain.begin(), chain.end());
        collectFolderClusters(first, clusters);
        return false;
    });
}

const uint8_t* Fat16Volume::bytesAt(uint64_t offset, uint64_t length) const
{
    // Compares by subtraction, because offset + length could wrap around for a huge length and
    // pass.
    if (offset > size_ || length > size_ - offset)
        throw std::out_of_range("C: image access out of range");
    return bytes_ ? bytes_ + offset : heldBytesAt(offset, length);
}

// Serves a read from the held copies. It must lie wholly before the data area or wholly inside one
// held folder cluster, since neighbouring clusters of the image need not be neighbours in
// heldClusters_.
const uint8_t* Fat16Volume::heldBytesAt(uint64_t offset, uint64_t length) const
{
    if (offset + length <= heldPrefix_.size())
        return heldPrefix_.data() + offset;
    if (offset >= dataOffset_) {
        // With 2048-byte clusters, an offset 5000 bytes into the data area gives 5000 / 2048 + 2 =
        // cluster 4, and 904 bytes within it.
        uint64_t cluster = (offset - dataOffset_) / clusterBytes_ + 2;
        uint64_t within = offset - clusterOffset(static_cast<uint32_t>(cluster));
        if (cluster < heldClusterIndex_.size() && heldClusterIndex_[cluster] != 0 && within + length <= clusterBytes_)
            return heldClusters_.data() + (heldClusterIndex_[cluster] - 1) * clusterBytes_ + within;
    }
    throw std::logic_error("only the folder structure of this C: image is held");
}

uint8_t* Fat16Volume::mutableBytesAt(uint64_t offset, uint64_t length)
{
    if (!writable_)
        throw std::logic_error("a read-only C: view cannot be changed");
    // Called only for its range check; the pointer it returns is const and is dropped.
    bytesAt(offset, length);
    return writable_ + offset;
}

uint16_t Fat16Volume::read16(uint64_t offset) const
{
    const uint8_t* p = bytesAt(offset, 2);
    // Built byte by byte, so the on-disk little-endian order holds on any host: 0x34 0x12 reads as
    // 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Fat16Volume::read32(uint64_t offset) const
{
    const uint8_t* p = bytesAt(offset, 4);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Fat16Volume::validate()
{
    // The image as a whole: size, sector alignment, MBR signature.
    if (size_ < kMinImageBytes || size_ > kMaxImageBytes || size_ % kSectorBytes != 0 ||
        bytes_[kSignatureOffset] != 0x55 || bytes_[kSignatureOffset + 1] != 0xAA)
        fail(kNotAHardDisk);

    // The first FAT16 partition entry decides; a bad one does not fall back to a later one.
    uint64_t entry = 0;
    // 0 can stand for "none found yet" because the first candidate is already at offset 446.
    for (uint64_t i = 0; i < 4 && entry == 0; ++i) {
        uint64_t candidate = kPartitionTable + i * kPartitionEntryBytes;
        if (isFat16PartitionType(bytesAt(candidate + kPartitionType, 1)[0]))
            entry = candidate;
    }
    if (entry == 0)
        fail(kBadPartition);
    // kSectorBytes is 64 bits wide, so a 32-bit sector number cannot overflow the product.
    uint64_t start = read32(entry + kPartitionFirstSector) * kSectorBytes;
    uint64_t partitionBytes = read32(entry + kPartitionSectorCount) * kSectorBytes;
    // A partition may not start in the sector that holds the partition table. size_ - start cannot
    // wrap, as start >= size_ is tested before it.
    if (start < kSectorBytes || start >= size_ || partitionBytes < kSectorBytes || partitionBytes > size_ - start)
        fail(kBadPartition);

    // Boot sector.
    const uint8_t* boot = bytesAt(start, kSectorBytes);
    // Exactly two tables are required, because the root directory offset and setFatEntry both
    // count on two.
    if (boot[kSignatureOffset] != 0x55 || boot[kSignatureOffset + 1] != 0xAA ||
        read16(start + kBootBytesPerSector) != kSectorBytes || boot[kBootTableCount] != 2)
        fail("C: has an unsupported filesystem.");

    unsigned sectorsPerCluster = boot[kBootSectorsPerCluster];
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4 and
    // fails.
    if (sectorsPerCluster == 0 || (sectorsPerCluster & (sectorsPerCluster - 1)) != 0 || sectorsPerCluster > 128)
        fail("C: has an invalid cluster size.");
    clusterBytes_ = sectorsPerCluster * kSectorBytes;

    uint64_t totalSectors = read16(start + kBootTotalSectors16);
    // Volumes whose sector count does not fit 16 bits store 0 there and use the 32-bit field.
    if (totalSectors == 0)
        totalSectors = read32(start + kBootTotalSectors32);
    if (totalSectors == 0 || totalSectors * kSectorBytes > partitionBytes)
        fail("C: has invalid volume bounds.");
    uint64_t volumeEnd = start + totalSectors * kSectorBytes;

    uint64_t reservedSectors = read16(start + kBootReservedSectors);
    fatBytes_ = read16(start + kBootSectorsPerTable) * kSectorBytes;
    if (reservedSectors == 0 || fatBytes_ == 0)
        fail("C: has invalid allocation tables.");
    fatOffset_ = start + reservedSectors * kSectorBytes;
    rootDirOffset_ = fatOffset_ + 2 * fatBytes_;

    uint64_t rootEntries = read16(start + kBootRootEntries);
    // Rounded up to whole sectors: 500 entries take 16,000 bytes, which become 32 sectors or
    // 16,384 bytes.
    rootDirBytes_ = (rootEntries * kEntryBytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    dataOffset_ = rootDirOffset_ + rootDirBytes_;
    if (rootDirBytes_ == 0 || dataOffset_ >= volumeEnd)
        fail("C: has invalid directory bounds.");

    // The division drops a partial cluster at the end of the volume, so clusterOffset of the last
    // cluster plus clusterBytes_ stays inside it.
    clusterCount_ = (volumeEnd - dataOffset_) / clusterBytes_;
    // The tables need two bytes per cluster plus four for the reserved entries 0 and 1, so
    // fatEntry can read up to cluster clusterCount_ + 1 without leaving the table.
    if (clusterCount_ < kMinClusters || clusterCount_ > kMaxClusters || fatBytes_ < 2 * clusterCount_ + 4)
        fail("C: is not a supported FAT16 volume.");

    // Reads use the first table alone while writes go to both, so the two have to agree from the
    // start.
    if (std::memcmp(bytesAt(fatOffset_, fatBytes_), bytesAt(fatOffset_ + fatBytes_, fatBytes_), fatBytes_) != 0)
        fail("The two C: allocation tables disagree. Restore a valid backup first.");

    // Both vectors must have their full size before checkTree, which indexes them by cluster
    // number.
    usedClusters_.assign(clusterCount_ + 2, 0);
    chainMarks_.assign(clusterCount_ + 2, 0);
    checkTree(0, 0);
}

uint16_t Fat16Volume::fatEntry(uint32_t cluster) const
{
    return read16(fatOffset_ + 2ull * cluster);
}

// Follows the table from first to an end mark and returns the clusters in file order. 0 gives an
// empty chain, the case of an empty file; a bad link or a loop throws.
std::vector<uint32_t> Fat16Volume::clusterChain(uint32_t first) const
{
    std::vector<uint32_t> chain;
    if (first == 0)
        return chain;
    if (first < 2 || first > clusterCount_ + 1)
        fail("The C: filesystem has an invalid cluster.");
    // A new stamp per chain makes earlier marks stale without clearing the vector. When the
    // counter wraps to 0, old marks could match again, so they are wiped and counting restarts at
    // 1.
    if (++chainStamp_ == 0) {
        std::fill(chainMarks_.begin(), chainMarks_.end(), 0);
        chainStamp_ = 1;
    }
    uint32_t current = first;
    for (;;) {
        if (chainMarks_[current] == chainStamp_)
            fail("The C: filesystem has a cyclic cluster chain.");
        chainMarks_[current] = chainStamp_;
        chain.push_back(current);
        uint16_t next = fatEntry(current);
        if (next >= kFirstEndOfChain)
            return chain;
        // The highest possible cluster is 65,525 (0xFFF5), so a link to a free, reserved or bad
        // cluster (0xFFF7) is refused here and never mistaken for a number.
        if (next < 2 || next > clusterCount_ + 1)
            fail("The C: filesystem has an invalid allocation chain.");
        current = next;
    }
}

// Returns every slot offset, including those after the end mark, so callers must stop at
// kEndOfFolder themselves.
std::vector<uint64_t> Fat16Volume::folderSlots(uint32_t folder) const
{
    std::vector<uint64_t> slots;
    walkSlots(folder, [&](uint64_t slot) {
        slots.push_back(slot);
        return false;
    });
    return slots;
}

// Walks the tree from folder and claims each cluster in usedClusters_. The flags are not reset
// here, so they must be zero before a walk from the root.
void Fat16Volume::checkTree(uint32_t folder, int depth)
{
    if (depth > kMaxTreeDepth)
        fail("The C: directory tree is too deep or damaged.");
    walkSlots(folder, [&](uint64_t slot) {
        const uint8_t* entry = entryAt(slot);
        if (entry[0] == kEndOfFolder)
            return true;
        if (entry[0] == kDotEntry || entry[0] == kDeleted || (entry[kEntryAttribute] & kAttrVolumeLabel))
            return false;
        std::vector<uint32_t> chain = clusterChain(entryFirstCluster(slot));
        for (uint32_t cluster : chain) {
            // A cluster may belong to one chain only. This also catches a subfolder that leads
            // back to one of its ancestors, which would otherwise recurse until the depth limit.
            if (usedClusters_[cluster])
                fail("The C: filesystem has cross-linked files.");
            usedClusters_[cluster] = 1;
        }
        if (entry[kEntryAttribute] & kAttrFolder) {
            if (chain.empty())
                fail("The C: filesystem has an invalid folder.");
            checkTree(chain.front(), depth + 1);
        } else if (chain.size() * clusterBytes_ < entrySize(slot)) {
            // A chain may be longer than the size needs, but not shorter: 5000 bytes in 2048-byte
            // clusters need three, as two hold only 4096.
            fail("The C: filesystem has a truncated file.");
        }
        return false;
    });
}

void Fat16Volume::setFatEntry(uint32_t cluster, uint16_t value)
{
    for (uint64_t table = 0; table < 2; ++table) {
        uint8_t* p = mutableBytesAt(fatOffset_ + table * fatBytes_ + 2ull * cluster, 2);
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
    }
    // Freeing a cluster below the mark lowers it, which keeps the rule that everything beneath
    // lowestMaybeFree_ is in use.
    if (value == kFreeCluster && cluster < lowestMaybeFree_)
        lowestMaybeFree_ = cluster;
}

// Reserves enough clusters for byteCount, links them, zeroes them and returns the first, or 0 for
// zero bytes, which is what an empty file's entry stores.
uint32_t Fat16Volume::allocateChain(uint64_t byteCount)
{
    if (byteCount == 0)
        return 0;
    // Rounds up without adding to byteCount, which could overflow: 5000 bytes at 2048 per cluster
    // give 2 and a remainder, so 3.
    uint64_t needed = byteCount / clusterBytes_ + (byteCount % clusterBytes_ != 0 ? 1 : 0);
    if (needed > clusterCount_)
        fail(kNoSpace);

    // The lowest free clusters, in order; they need not be contiguous.
    std::vector<uint32_t> taken;
    taken.reserve(static_cast<size_t>(needed));
    uint32_t last = static_cast<uint32_t>(clusterCount_ + 1);
    for (uint32_t cluster = lowestMaybeFree_; cluster <= last && taken.size() < needed; ++cluster) {
        if (fatEntry(cluster) == kFreeCluster)
            taken.push_back(cluster);
    }
    // The tables are still unchanged at this point, so running out of space leaves no half-built
    // chain. The scan's result still moves the mark to the first free cluster, or past the last
    // one.
    if (taken.size() < needed) {
        if (!taken.empty())
            lowestMaybeFree_ = taken.front();
        else
            lowestMaybeFree_ = last + 1;
        fail(kNoSpace);
    }
    // Clusters 5, 7 and 9 become 5 -> 7, 7 -> 9 and 9 -> 0xFFFF. Zeroed bytes make a new folder
    // cluster read as ended from its first slot.
    for (size_t i = 0; i < taken.size(); ++i) {
        setFatEntry(taken[i], i + 1 < taken.size() ? static_cast<uint16_t>(taken[i + 1]) : kEndOfChain);
        std::memset(mutableBytesAt(clusterOffset(taken[i]), clusterBytes_), 0, clusterBytes_);
    }
    // The scan took each free cluster it met, so none is left below this point.
    lowestMaybeFree_ = taken.back() + 1;
    return taken.front();
}

uint64_t Fat16Volume::takeFreeSlot(uint32_t folder)
{
    // Every slot after the end of the folder is marked as an end too, so that stale
    // entries left there never come to life when the end moves on, and never carry a
    // name that the folder already has again for software that reads past the end.
    uint64_t taken = 0;
    // The walk covers the whole folder even once a slot is found, because the marking after the
    // end has to reach the last slot.
    bool pastEnd = false;
    walkSlots(folder, [&](uint64_t slot) {
        uint8_t first = entryAt(slot)[0];
        if (pastEnd) {
            if (first != kEndOfFolder)
                mutableBytesAt(slot, kEntryBytes)[0] = kEndOfFolder;
            return false;
        }
        // 0 can mean "none" because the partition starts at byte 512 or later, so no slot has
        // offset 0.
        if (taken == 0 && (first == kDeleted || first == kEndOfFolder))
            taken = slot;
        pastEnd = first == kEndOfFolder;
        return false;
    });
    if (taken != 0) {
        // The zeroed first byte reads as the end of the folder. Until writeEntry fills a reused
        // slot, the entries behind it are hidden from other walks.
        std::memset(mutableBytesAt(taken, kEntryBytes), 0, kEntryBytes);
        return taken;
    }
    // The root directory has a fixed size and no cluster chain to extend.
    if (folder == 0)
        fail("The C: root directory is full.");

    // A full subfolder grows by one zeroed cluster at the end of its chain.
    uint32_t lastCluster = clusterChain(folder).back();
    // Allocated before the old last cluster is relinked, so a full volume throws with the folder's
    // chain intact. The new cluster already carries its own end mark.
    uint32_t added = allocateChain(clusterBytes_);
    setFatEntry(lastCluster, static_cast<uint16_t>(added));
    return clusterOffset(added);
}

// Fills the name, attribute, time, date, first cluster and size. Bytes 12 to 21 are left as they
// are, so a new entry relies on the slot having been zeroed before.
void Fat16Volume::writeEntry(uint64_t slot, const DosName& name, uint8_t attribute, uint32_t firstCluster,
                             uint32_t size)
{
    uint8_t* entry = mutableBytesAt(slot, kEntryBytes);
    std::memcpy(entry, name.data(), name.size());
    entry[kEntryAttribute] = attribute;
    FatTimestamp stamp = fatTimestamp(currentLocalDateTime());
    entry[kEntryTime] = static_cast<uint8_t>(stamp.time);
    entry[kEntryTime + 1] = static_cast<uint8_t>(stamp.time >> 8);
    entry[kEntryDate] = static_cast<uint8_t>(stamp.date);
    entry[kEntryDate + 1] = static_cast<uint8_t>(stamp.date >> 8);
    // 16 bits are enough, as cluster numbers stop at 65,525.
    entry[kEntryFirstCluster] = static_cast<uint8_t>(firstCluster);
    entry[kEntryFirstCluster + 1] = static_cast<uint8_t>(firstCluster >> 8);
    for (int i = 0; i < 4; ++i)
        entry[kEntrySize + i] = static_cast<uint8_t>(size >> (8 * i));
}

bool Fat16Volume::nameExists(uint32_t folder, const DosName& name) const
{
    bool found = false;
    walkSlots(folder, [&](uint64_t slot) {
        const uint8_t* entry = entryAt(slot);
        if (entry[0] == kEndOfFolder)
            return true;
        // Unlike findEntry, this does not skip volume labels, so a name equal to the label counts
        // as taken.
        found = entry[0] != kDeleted && std::memcmp(entry, name.data(), name.size()) == 0;
        return found;
    });
    return found;
}

// Returns the image offset of the matching file or folder entry, or 0 when there is none.
uint64_t Fat16Volume::findEntry(uint32_t folder, const DosName& name) const
{
    uint64_t found = 0;
    walkSlots(folder, [&](uint64_t slot) {
        const uint8_t* entry = entryAt(slot);
        if (entry[0] == kEndOfFolder)
            return true;
        if (entry[0] == kDeleted || (entry[kEntryAttribute] & kAttrVolumeLabel))
            return false;
        if (std::memcmp(entry, name.data(), name.size()) != 0)
            return false;
        found = slot;
        return true;
    });
    return found;
}

Fat16Volume::NewFolder Fat16Volume::createFolderEntry(uint32_t parent, const DosName& name)
{
    NewFolder created;
    created.cluster = allocateChain(clusterBytes_);
    created.entryOffset = takeFreeSlot(parent);
    writeEntry(created.entryOffset, name, kAttrFolder, created.cluster, 0);

    DosName dot;
    dot.fill(' ');
    dot[0] = '.';
    // The dot entries go in the first two slots of the new cluster; the zeroed third slot ends the
    // folder.
    writeEntry(clusterOffset(created.cluster), dot, kAttrFolder, created.cluster, 0);
    dot[1] = '.';
    // A parent of 0 is stored as it is, the FAT convention for a folder that sits in the root.
    writeEntry(clusterOffset(created.cluster) + kEntryBytes, dot, kAttrFolder, parent, 0);
    return created;
}

uint32_t Fat16Volume::createFolder(uint32_t parent, const DosName& name)
{
    return createFolderEntry(parent, name).cluster;
}

// Removes a folder's contents before the folder itself, then frees the item's chain and marks its
// entry deleted.
void Fat16Volume::removeItem(uint64_t entryOffset)
{
    uint32_t first = entryFirstCluster(entryOffset);
    // Without the test for 0, folderSlots would list the root directory and the loop would empty
    // the whole volume.
    if ((entryAttribute(entryOffset) & kAttrFolder) && first != 0) {
        for (uint64_t slot : folderSlots(first)) {
            const uint8_t* entry = entryAt(slot);
            if (entry[0] == kEndOfFolder)
                break;
            // Following a dot entry would remove this folder again or its parent.
            if (entry[0] == kDotEntry || entry[0] == kDeleted || (entry[kEntryAttribute] & kAttrVolumeLabel))
                continue;
            removeItem(slot);
        }
    }
    // clusterChain returns a complete list before the first link is cleared, so freeing does not
    // cut the walk short.
    for (uint32_t cluster : clusterChain(first))
        setFatEntry(cluster, kFreeCluster);
    mutableBytesAt(entryOffset, 1)[0] = kDeleted;
}

// Needs the entry's short name intact, so it has to run before removeItem overwrites the first
// byte.
void Fat16Volume::removeLongName(uint32_t folder, uint64_t entryOffset)
{
    const uint8_t* name = entryAt(entryOffset);
    uint8_t checksum = 0;
    // Rotates the sum right by one bit and adds the next character, in 8 bits. For "AB", 0x41
    // becomes 0x80 + 0x20, and adding 0x42 gives 0xE2.
    for (int i = 0; i < 11; ++i)
        checksum = static_cast<uint8_t>(((checksum & 1) << 7) + (checksum >> 1) + name[i]);

    std::vector<uint64_t> run;
    walkSlots(folder, [&](uint64_t slot) {
        if (slot == entryOffset)
            return true;
        const uint8_t* entry = entryAt(slot);
        bool fragment = entry[0] != kEndOfFolder && entry[0] != kDeleted && entry[kEntryAttribute] == kAttrLongName &&
                        entry[kLongNameChecksum] == checksum;
        // Any other slot empties the run, so what remains at entryOffset is only the unbroken
        // stretch right before it.
        if (fragment)
            run.push_back(slot);
        else
            run.clear();
        return false;
    });
    for (uint64_t slot : run)
        mutableBytesAt(slot, 1)[0] = kDeleted;
}

// The constructor does all the checking; the volume is then discarded.
void validateHardDiskImage(DiskImageView image)
{
    Fat16Volume volume(image);
}
