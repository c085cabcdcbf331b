// The volume's building blocks: chains, allocation, slots, entries, folders, removal.
#include "diskfs/fat16_volume.h"
#include "diskfs/fat_timestamp.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using testdisk::Layout;
using testdisk::TestDisk;
using testdisk::thrown;

namespace {

DosName dosName(const char* text)
{
    return normalizeDosName(text);
}

bool allZero(const uint8_t* p, uint64_t length)
{
    return std::all_of(p, p + length, [](uint8_t b) { return b == 0; });
}

}  // namespace

// Builds a 1600-byte file: with 512-byte clusters that takes four, so the chain must be the first
// cluster and the three after it. The first cluster number is read from bytes 26 and 27 of the
// directory entry.
TEST(Fat16Volume, ClusterChainFollowsLinksInOrder)
{
    TestDisk disk;
    uint64_t entry = disk.addFile(0, "A.BIN", testdisk::pattern(1600, 3));
    uint16_t first = disk.get16(entry + 26);
    Fat16Volume volume(disk.image);
    // Cluster 0 stands for "no data", so it yields an empty chain instead of a lookup in the
    // table.
    EXPECT_EQ(volume.clusterChain(0), std::vector<uint32_t>{});
    EXPECT_EQ(volume.clusterChain(first), (std::vector<uint32_t>{first, first + 1u, first + 2u, first + 3u}));
}

TEST(Fat16Volume, AllocationTakesTheLowestFreeClustersAndZeroesThem)
{
    TestDisk disk;
    // Clusters 2 and 4 in use, 3 free but dirty.
    disk.setFat(2, 0xFFFF);
    disk.setFat(4, 0xFFFF);
    // The nonzero fill gives the later zero check its force: cluster 3 can only read as zeros if
    // the allocation cleared it.
    std::fill_n(disk.image.begin() + static_cast<std::ptrdiff_t>(disk.clusterOffset(3)), 512, 0xAB);
    Fat16Volume volume{DiskImage(disk.image)};

    // A request for zero bytes takes no cluster and returns 0, the same value an empty file
    // carries as its first cluster.
    EXPECT_EQ(volume.allocateChain(0), 0u);
    // One byte over a cluster, 513 bytes, rounds up to two clusters. With 2 and 4 taken, the chain
    // has to skip over 4 and link 3 to 5.
    uint32_t first = volume.allocateChain(volume.clusterBytes() + 1);  // two clusters
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(volume.clusterChain(first), (std::vector<uint32_t>{3, 5}));
    DiskImage image = volume.takeImage();
    EXPECT_TRUE(allZero(&image[disk.clusterOffset(3)], 512));
    // Both tables carry the links.
    EXPECT_EQ(std::memcmp(&image[disk.fatOffset], &image[disk.fatOffset + disk.fatBytes], disk.fatBytes), 0);

    // A second volume over the same image has to find the earlier links in the table itself: 2 to
    // 5 are now in use, so one byte lands in cluster 6.
    Fat16Volume again(std::move(image));
    EXPECT_EQ(again.clusterChain(again.allocateChain(1)), std::vector<uint32_t>{6});
}

TEST(Fat16Volume, AllocationFailsBeforeWritingWhenSpaceRunsOut)
{
    TestDisk disk;
    Fat16Volume volume{DiskImage(disk.image)};
    // The exact capacity in bytes. One byte more needs one cluster too many, while this amount
    // itself must still fit, as the second half of the test shows.
    const uint64_t everything = volume.clusterCount() * volume.clusterBytes();
    EXPECT_EQ(thrown([&] { volume.allocateChain(everything + 1); }),
              "C: does not have enough free space. Nothing was imported.");
    DiskImage image = volume.takeImage();
    // Comparing the whole image proves that the refused request left no partial chain in either
    // table and cleared no cluster.
    EXPECT_EQ(image, disk.image);

    Fat16Volume full(std::move(image));
    EXPECT_NE(full.allocateChain(everything), 0u);
    EXPECT_EQ(thrown([&] { full.allocateChain(1); }), "C: does not have enough free space. Nothing was imported.");
}

TEST(Fat16Volume, FreeSlotReusesDeletedEntriesFirst)
{
    TestDisk disk;
    disk.addFile(0, "A.TXT", {1});
    uint64_t gone = disk.addFile(0, "B.TXT", {2});
    disk.addFile(0, "C.TXT", {3});
    // 0xE5 in the first byte of an entry marks it deleted; the rest of the 32 bytes stays, which
    // is why the slot must come back zeroed.
    disk.image[gone] = 0xE5;
    Fat16Volume volume{DiskImage(disk.image)};
    uint64_t slot = volume.takeFreeSlot(0);
    // The deleted slot between A.TXT and C.TXT wins over the unused slot behind C.TXT, so a folder
    // does not lengthen while it has holes.
    EXPECT_EQ(slot, gone);
    DiskImage image = volume.takeImage();
    EXPECT_TRUE(allZero(&image[slot], 32));
}

// A first byte of 0 ends a folder, and whatever follows is ignored. Filling that end slot would
// bring the bytes behind it back to life, so taking it must also put a new end mark in the next
// slot. Here slot 0 holds A.TXT, slot 1 is the end, and slot 2 holds the leftover GHOST entry.
TEST(Fat16Volume, TakingTheEndSlotKeepsStaleEntriesDead)
{
    TestDisk disk;
    disk.addFile(0, "A.TXT", {1});
    // A stale entry two slots after the end, as left by software that shortened the folder.
    uint64_t stale = disk.rootOffset + 32;
    std::copy_n("STALE   TXT", 11, disk.image.begin() + static_cast<std::ptrdiff_t>(stale));
    disk.image[stale] = 0;  // end of folder here...
    uint64_t staleAfter = disk.rootOffset + 64;
    std::copy_n("GHOST   TXT", 11, disk.image.begin() + static_cast<std::ptrdiff_t>(staleAfter));
    // Data clusters are numbered from 2, so a first cluster of 1 is out of range and validation
    // would refuse the entry if it became visible.
    disk.put16(staleAfter + 26, 1);  // ...and an entry that would not validate behind it
    // Precondition for the rest: the image is valid now because validation stops at the end mark
    // in slot 1.
    ASSERT_NO_THROW(validateHardDiskImage(disk.image));

    Fat16Volume volume{DiskImage(disk.image)};
    EXPECT_EQ(volume.takeFreeSlot(0), stale);
    volume.writeEntry(stale, dosName("NEW.TXT"), fat16::kAttrArchive, 0, 0);
    DiskImage image = volume.takeImage();
    EXPECT_EQ(image[staleAfter], 0);
    EXPECT_NO_THROW(validateHardDiskImage(image));
}

TEST(Fat16Volume, FullRootFailsAndFullSubfolderGrows)
{
    Layout small;
    small.rootEntries = 16;
    TestDisk disk(small);
    uint32_t games = disk.addFolder(0, "GAMES");
    // GAMES already occupies one of the 16 root slots, so 15 more entries fill the root exactly.
    for (int i = 0; i < 15; ++i)
        disk.addEntry(0, testdisk::numbered("F", i), 0x20, 0, 0);
    for (int i = 0; i < 14; ++i)  // 16 slots per 512-byte cluster, two taken by dot entries
        disk.addEntry(games, testdisk::numbered("G", i), 0x20, 0, 0);
    Fat16Volume volume{DiskImage(disk.image)};

    // The FAT16 root directory has a fixed size and lies outside the cluster area, so it cannot be
    // extended as a subfolder can.
    EXPECT_EQ(thrown([&] { volume.takeFreeSlot(0); }), "The C: root directory is full.");

    uint64_t slot = volume.takeFreeSlot(games);
    std::vector<uint32_t> chain = volume.clusterChain(games);
    ASSERT_EQ(chain.size(), 2u);
    // The folder's only cluster was full, so the slot must be the very start of the newly linked
    // second cluster.
    EXPECT_EQ(slot, volume.clusterOffset(chain[1]));
}

TEST(Fat16Volume, NewFolderHasDotEntriesAndAStamp)
{
    TestDisk disk;
    uint32_t games = disk.addFolder(0, "GAMES");
    Fat16Volume volume{DiskImage(disk.image)};
    // Reading the clock before and after brackets the stamp, so the test holds even when the time
    // ticks over during createFolder.
    FatTimestamp before = fatTimestamp(currentLocalDateTime());
    uint32_t doom = volume.createFolder(games, dosName("DOOM"));
    FatTimestamp after = fatTimestamp(currentLocalDateTime());
    uint64_t entry = volume.findEntry(games, dosName("DOOM"));
    // findEntry reports a missing name as offset 0.
    ASSERT_NE(entry, 0u);
    const uint8_t* e = volume.entryAt(entry);
    EXPECT_EQ(e[11], 0x10);
    EXPECT_EQ(e[26] | (e[27] << 8), static_cast<int>(doom));
    EXPECT_TRUE(allZero(e + 12, 10));
    // Date goes in the high half and time in the low half. Both fields run from their largest unit
    // to their smallest, so plain integer comparison orders the stamps in time.
    uint32_t stamp = (static_cast<uint32_t>(e[24] | (e[25] << 8)) << 16) | static_cast<uint32_t>(e[22] | (e[23] << 8));
    EXPECT_GE(stamp, (static_cast<uint32_t>(before.date) << 16) | before.time);
    EXPECT_LE(stamp, (static_cast<uint32_t>(after.date) << 16) | after.time);

    // The new folder's first two 32-byte slots are "." and "..": the first points to the folder's
    // own cluster, the second to its parent's.
    const uint8_t* dot = volume.entryAt(volume.clusterOffset(doom));
    const uint8_t* dotdot = volume.entryAt(volume.clusterOffset(doom) + 32);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dot), 11), ".          ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dotdot), 11), "..         ");
    EXPECT_EQ(dot[26] | (dot[27] << 8), static_cast<int>(doom));
    EXPECT_EQ(dotdot[26] | (dotdot[27] << 8), static_cast<int>(games));
    EXPECT_EQ(dot[11], 0x10);

    // A folder made in the root points its ".." at cluster 0.
    uint32_t top = volume.createFolder(0, dosName("TOP"));
    const uint8_t* topParent = volume.entryAt(volume.clusterOffset(top) + 32);
    EXPECT_EQ(topParent[26] | (topParent[27] << 8), 0);
}

TEST(Fat16Volume, FatTimestampLayoutAndClamping)
{
    FatTimestamp stamp = fatTimestamp({2024, 7, 15, 13, 45, 59});
    EXPECT_EQ(stamp.date, ((2024 - 1980) << 9) | (7 << 5) | 15);
    // Seconds are stored in units of two, so 59 becomes 29.
    EXPECT_EQ(stamp.time, (13 << 11) | (45 << 5) | 29);
    // The year field counts from 1980 and cannot go negative, so 1970 becomes 0 while month and
    // day stay as given.
    EXPECT_EQ(fatTimestamp({1970, 1, 2, 0, 0, 0}).date, (0 << 9) | (1 << 5) | 2);
    // Seven bits hold at most 127, so 2200 is clamped to 2107 instead of spilling out of the
    // 16-bit date.
    EXPECT_EQ(fatTimestamp({2200, 12, 31, 23, 59, 58}).date, (127 << 9) | (12 << 5) | 31);
}

TEST(Fat16Volume, RemovalFreesEveryChainBelowAndKeepsData)
{
    TestDisk disk;
    uint32_t games = disk.addFolder(0, "GAMES");
    uint32_t doom = disk.addFolder(games, "DOOM");
    uint64_t wad = disk.addFile(doom, "DOOM.WAD", testdisk::pattern(1500, 9));
    disk.addFile(games, "README.TXT", testdisk::pattern(10, 1));
    // An entry with the label attribute and no cluster: the walk through the folder has to get
    // past it without freeing anything for it.
    disk.addEntry(doom, "LABELINSIDE", 0x08, 0, 0);
    uint64_t keep = disk.addFile(0, "KEEP.TXT", testdisk::pattern(700, 5));
    uint16_t wadFirst = disk.get16(wad + 26);
    uint64_t gamesEntry = disk.entryOffset(0, "GAMES");

    Fat16Volume volume{DiskImage(disk.image)};
    volume.removeItem(gamesEntry);
    DiskImage image = volume.takeImage();

    EXPECT_EQ(image[gamesEntry], 0xE5);
    EXPECT_EQ(image[wad], 0xE5);  // nested entries are deleted too
    uint32_t used = 0;
    // Cluster numbers start at 2, so the last one is clusterCount + 1. A table entry is 16 bits,
    // and either byte being nonzero means the cluster is in use.
    for (uint32_t c = 2; c < disk.clusterCount + 2; ++c)
        used += (image[disk.fatOffset + 2 * c] | image[disk.fatOffset + 2 * c + 1]) != 0;
    // KEEP.TXT has 700 bytes, hence two clusters.
    EXPECT_EQ(used, 2u);  // KEEP.TXT alone
    EXPECT_EQ(std::memcmp(&image[disk.fatOffset], &image[disk.fatOffset + disk.fatBytes], disk.fatBytes), 0);
    // Data stays in the freed clusters...
    EXPECT_EQ(image[disk.clusterOffset(wadFirst)], testdisk::pattern(1, 9)[0]);
    EXPECT_EQ(image[keep], 'K');

    // ...until an allocation takes them again: the lowest freed cluster is zeroed.
    Fat16Volume next(std::move(image));
    uint32_t reused = next.allocateChain(1);
    // GAMES was the first folder made, so its cluster is the lowest one freed.
    EXPECT_EQ(reused, games);
    DiskImage last = next.takeImage();
    EXPECT_TRUE(allZero(&last[disk.clusterOffset(reused)], 512));
}

TEST(Fat16Volume, NameTestsTreatTheVolumeLabelDifferently)
{
    TestDisk disk;
    disk.addEntry(0, "MYDISK", 0x08, 0, 0);
    uint64_t file = disk.addFile(0, "A.TXT", {1});
    disk.image[disk.addFile(0, "GONE.TXT", {1})] = 0xE5;
    Fat16Volume volume(disk.image);
    // A label blocks its name for new entries, yet looking up a file or folder of that name must
    // not return it. nameExists answers the first question, findEntry the second.
    EXPECT_TRUE(volume.nameExists(0, dosName("MYDISK")));
    EXPECT_EQ(volume.findEntry(0, dosName("MYDISK")), 0u);
    EXPECT_EQ(volume.findEntry(0, dosName("A.TXT")), file);
    EXPECT_FALSE(volume.nameExists(0, dosName("GONE.TXT")));
    EXPECT_FALSE(volume.nameExists(0, dosName("B.TXT")));
}

TEST(Fat16Volume, ReadOnlyViewRefusesChanges)
{
    TestDisk disk;
    Fat16Volume view(DiskImageView(disk.image));
    // A volume over a view does not own its bytes, so it can neither change them nor hand them
    // over.
    EXPECT_THROW(view.allocateChain(1), std::logic_error);
    EXPECT_THROW(view.takeImage(), std::logic_error);
}
