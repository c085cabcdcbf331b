// Validation of C: images: every check in its order, with its sentence.
#include "diskfs/fat16_volume.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using testdisk::Layout;
using testdisk::TestDisk;

namespace {

// Full sentences are compared, so a change of wording in the validator must be repeated here.
// Several checks share one sentence, which means a matching message alone does not tell which of
// them fired.
const std::string kNotAHardDisk =
    "Choose a raw partitioned FAT16 hard disk (2 to 512 MB). VHD/VHDX/QCOW and floppy images are not supported as C:.";
const std::string kBadPartition = "C: has an invalid FAT16 partition.";
const std::string kUnsupported = "C: has an unsupported filesystem.";
const std::string kClusterSize = "C: has an invalid cluster size.";
const std::string kVolumeBounds = "C: has invalid volume bounds.";
const std::string kTables = "C: has invalid allocation tables.";
const std::string kDirectoryBounds = "C: has invalid directory bounds.";
const std::string kNotFat16 = "C: is not a supported FAT16 volume.";
const std::string kDisagree = "The two C: allocation tables disagree. Restore a valid backup first.";
const std::string kTooDeep = "The C: directory tree is too deep or damaged.";
const std::string kCrossLinked = "The C: filesystem has cross-linked files.";
const std::string kInvalidFolder = "The C: filesystem has an invalid folder.";
const std::string kTruncated = "The C: filesystem has a truncated file.";
const std::string kInvalidCluster = "The C: filesystem has an invalid cluster.";
const std::string kCyclic = "The C: filesystem has a cyclic cluster chain.";
const std::string kInvalidChain = "The C: filesystem has an invalid allocation chain.";

// "" when the image validates, else the sentence.
std::string verdict(const DiskImage& image)
{
    try {
        // Only runtime_error is turned into a verdict; any other exception escapes and fails the
        // test.
        validateHardDiskImage(image);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

}  // namespace

TEST(Fat16Validation, FreshAndPopulatedDisksValidate)
{
    TestDisk disk;
    EXPECT_EQ(verdict(disk.image), "");
    uint32_t games = disk.addFolder(0, "GAMES");
    disk.addFile(games, "DOOM.EXE", testdisk::pattern(3000, 1));
    disk.addFile(0, "EMPTY.TXT", {});
    // A label has no cluster. The verdict below shows that start cluster 0 is accepted here,
    // although a folder with it is refused.
    disk.addEntry(0, "VOLUMELABEL", 0x08, 0, 0);
    EXPECT_EQ(verdict(disk.image), "");
    Fat16Volume volume(disk.image);
    // The volume works out its geometry from the boot sector; it has to match what the disk
    // builder laid out, or later offsets would point to the wrong clusters.
    EXPECT_EQ(volume.clusterCount(), disk.clusterCount);
    EXPECT_EQ(volume.dataOffset(), disk.dataOffset);
}

TEST(Fat16Validation, ImageSizeSignatureAndPartitionTable)
{
    // The partition table starts at byte 446 with 16 bytes per entry: type at 4, start sector at 8
    // and sector count at 12, both 32-bit little-endian. Setting byte 11 to 0x10 thus raises the
    // start by 0x10000000 sectors, far beyond the image.
    struct Case {
        const char* what;
        std::function<void(DiskImage&)> damage;
        std::string message;
    } cases[] = {
        {"one sector short of 2 MB", [](DiskImage& i) { i.resize(2'097'152 - 512); }, kNotAHardDisk},
        {"not a multiple of 512", [](DiskImage& i) { i.push_back(0); }, kNotAHardDisk},
        {"no MBR signature", [](DiskImage& i) { i[511] = 0; }, kNotAHardDisk},
        {"type 0x0C skipped, 0x06 second used",
         [](DiskImage& i) {
             // Copies the valid first entry to the second slot before spoiling the first one's
             // type, so the search has to go on to find it.
             std::copy_n(i.begin() + 446, 16, i.begin() + 462);
             i[446 + 4] = 0x0C;
         },
         ""},
        {"types 0x0B and 0x0C only",
         [](DiskImage& i) {
             // Both slots hold sound bounds, so the refusal can come only from their types.
             std::copy_n(i.begin() + 446, 16, i.begin() + 462);
             i[446 + 4] = 0x0B;
             i[462 + 4] = 0x0C;
         },
         kBadPartition},
        {"types 0x04 and 0x0E qualify", [](DiskImage& i) { i[446 + 4] = 0x04; }, ""},
        {"0x0E qualifies", [](DiskImage& i) { i[446 + 4] = 0x0E; }, ""},
        {"first qualifying entry starts at 0, later one valid",
         [](DiskImage& i) {
             // Puts a valid copy in the third slot. The first entry of a qualifying type decides,
             // and the search does not go on to this one when its bounds are bad.
             std::copy_n(i.begin() + 446, 16, i.begin() + 478);
             // The partition starts at sector 1, so clearing the low byte makes the start 0.
             i[446 + 8] = 0;
         },
         kBadPartition},
        {"start beyond the image", [](DiskImage& i) { i[446 + 11] = 0x10; }, kBadPartition},
        {"no sectors", [](DiskImage& i) { std::fill_n(i.begin() + 446 + 12, 4, 0); }, kBadPartition},
        {"longer than the image",
         [](DiskImage& i) {
             // A 4 MB image has 8192 sectors, of which 8191 remain after the MBR; a count of 8192
             // runs one sector past the end.
             uint32_t sectors = static_cast<uint32_t>(i.size() / 512);  // one more than fits after sector 1
             for (int b = 0; b < 4; ++b)
                 i[446 + 12 + b] = static_cast<uint8_t>(sectors >> (8 * b));
         },
         kBadPartition},
    };
    for (const Case& c : cases) {
        // A fresh disk for each case keeps one fault from hiding the next.
        TestDisk disk;
        c.damage(disk.image);
        EXPECT_EQ(verdict(disk.image), c.message) << c.what;
    }
}

TEST(Fat16Validation, SizeLimitsAreInclusive)
{
    // Both limits pass the size test and fail on the (missing) partition instead;
    // one sector less or more fails the size test.
    // Only the MBR is ever read, so only the MBR is filled in.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[536'870'912 + 512]);
    // Zeroed entries have type 0, which does not qualify, so a size that passes leads to
    // kBadPartition.
    std::fill_n(buffer.get(), 512, 0);
    // Without the signature bytes, the accepted sizes would give kNotAHardDisk too and could not
    // be told from the refused ones.
    buffer[510] = 0x55;
    buffer[511] = 0xAA;
    auto verdictOf = [&](uint64_t size) {
        try {
            // The view covers the first size bytes of the one buffer, so no image is copied per
            // size.
            validateHardDiskImage(DiskImageView(buffer.get(), size));
            return std::string();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(verdictOf(2'097'152), kBadPartition);
    EXPECT_EQ(verdictOf(536'870'912), kBadPartition);
    EXPECT_EQ(verdictOf(2'097'152 - 512), kNotAHardDisk);
    EXPECT_EQ(verdictOf(536'870'912 + 512), kNotAHardDisk);
}

TEST(Fat16Validation, BootSectorAndGeometry)
{
    TestDisk reference;
    // The lambdas use this offset on other disks, which works because each case builds its disk
    // with the same default layout.
    const uint64_t boot = reference.bootOffset();
    // Offsets in the boot sector: 11 bytes per sector, 13 sectors per cluster, 14 reserved
    // sectors, 16 number of tables, 17 root entries, 19 total sectors in 16 bits, 22 sectors per
    // table, 32 total sectors in 32 bits.
    struct Case {
        const char* what;
        std::function<void(TestDisk&)> damage;
        // Later checks build on fields tested earlier. With 5000 sectors per table, two tables
        // take 10000 sectors, more than the 8192 of the image, so the start of the data fails
        // before clusters are counted.
        std::string message;
    } cases[] = {
        {"boot signature", [&](TestDisk& d) { d.image[boot + 510] = 0; }, kUnsupported},
        {"1024 bytes per sector", [&](TestDisk& d) { d.put16(boot + 11, 1024); }, kUnsupported},
        {"one table", [&](TestDisk& d) { d.image[boot + 16] = 1; }, kUnsupported},
        {"three tables", [&](TestDisk& d) { d.image[boot + 16] = 3; }, kUnsupported},
        {"0 sectors per cluster", [&](TestDisk& d) { d.image[boot + 13] = 0; }, kClusterSize},
        {"3 sectors per cluster", [&](TestDisk& d) { d.image[boot + 13] = 3; }, kClusterSize},
        {"255 sectors per cluster", [&](TestDisk& d) { d.image[boot + 13] = 255; }, kClusterSize},
        // 128 passes the cluster-size test; 4 MB then holds too few clusters.
        {"128 sectors per cluster", [&](TestDisk& d) { d.image[boot + 13] = 128; }, kNotFat16},
        {"no total sectors", [&](TestDisk& d) { d.put16(boot + 19, 0); }, kVolumeBounds},
        {"32-bit total used when 16-bit is 0",
         [&](TestDisk& d) {
             // Copies the total before the next line clears the 16-bit field; in the other order
             // both would be 0 and give kVolumeBounds.
             d.put32(boot + 32, d.get16(boot + 19));
             d.put16(boot + 19, 0);
         },
         ""},
        {"volume longer than the partition", [&](TestDisk& d) { d.put16(boot + 19, d.get16(boot + 19) + 1); },
         kVolumeBounds},
        {"no reserved sectors", [&](TestDisk& d) { d.put16(boot + 14, 0); }, kTables},
        {"no table sectors", [&](TestDisk& d) { d.put16(boot + 22, 0); }, kTables},
        {"no root entries", [&](TestDisk& d) { d.put16(boot + 17, 0); }, kDirectoryBounds},
        {"data beyond the volume", [&](TestDisk& d) { d.put16(boot + 22, 5000); }, kDirectoryBounds},
        {"tables too small for the clusters", [&](TestDisk& d) { d.put16(boot + 22, d.get16(boot + 22) - 1); },
         kNotFat16},
        // The first failing check wins.
        {"bad cluster size and bad bounds",
         [&](TestDisk& d) {
             // Either fault alone is refused with its own sentence, so the result shows that
             // cluster size is checked before the total.
             d.image[boot + 13] = 3;
             d.put16(boot + 19, 0);
         },
         kClusterSize},
        {"bad signature and one table",
         [&](TestDisk& d) {
             // Both faults share kUnsupported, so this case shows only that the pair is refused,
             // not which check came first.
             d.image[boot + 510] = 0;
             d.image[boot + 16] = 1;
         },
         kUnsupported},
    };
    for (const Case& c : cases) {
        TestDisk disk;
        c.damage(disk);
        EXPECT_EQ(verdict(disk.image), c.message) << c.what;
    }
}

TEST(Fat16Validation, ClusterCountLimitsAreExact)
{
    // 1 reserved + 2 tables + 32 root sectors before the data, one sector per cluster.
    struct Case {
        uint64_t clusters;
        // A table sector holds 256 two-byte entries, and two entries are reserved. 16 sectors give
        // 4096 entries, enough for 4085 + 2, and 256 sectors give 65536, enough for 65525 + 2. The
        // tables therefore fit in every case and the cluster count alone decides.
        uint16_t tableSectors;
        std::string message;
    } cases[] = {
        {4'084, 16, kNotFat16},
        {4'085, 16, ""},
        {65'524, 256, ""},
        {65'525, 256, kNotFat16},
    };
    for (const Case& c : cases) {
        Layout layout;
        // For 4085 clusters this is 1 + 32 + 32 + 4085 = 4150 sectors.
        layout.totalSectors = static_cast<uint32_t>(1 + 2 * c.tableSectors + 32 + c.clusters);
        layout.sectorsPerTable = c.tableSectors;
        // Adds the MBR sector and rounds up to a multiple of 8 sectors: 4150 becomes 4152.
        layout.imageBytes = (layout.totalSectors + 1 + 7) / 8 * 8 * 512ull;
        // An image under 2 MB would be refused for its size before its clusters are counted.
        if (layout.imageBytes < 2'097'152)
            layout.imageBytes = 2'097'152 + 4096 * 512;
        TestDisk disk(layout);
        // Stops the test if the builder arrives at another cluster count, since the verdict would
        // then say nothing about the limit.
        ASSERT_EQ(disk.clusterCount, c.clusters);
        EXPECT_EQ(verdict(disk.image), c.message) << c.clusters;
    }
}

TEST(Fat16Validation, TablesMustAgreeOverTheirWholeLength)
{
    TestDisk disk;
    // Flips one bit in the last byte of the second table; the first table stays as it was.
    disk.image[disk.fatOffset + disk.fatBytes + disk.fatBytes - 1] ^= 1;  // past the last cluster's entry
    EXPECT_EQ(verdict(disk.image), kDisagree);
}

TEST(Fat16Validation, DirectoryTreeDepthLimit)
{
    // A folder at nesting depth 63 is accepted (the root's children are at depth 1).
    TestDisk disk;
    uint32_t folder = 0;
    // Each new folder becomes the parent of the next, so D63 ends up at depth 63 and is the
    // deepest accepted.
    for (int depth = 1; depth <= 63; ++depth)
        folder = disk.addFolder(folder, testdisk::numbered("D", depth));
    EXPECT_EQ(verdict(disk.image), "");
    // One level more, on the same disk, moves the verdict from valid to too deep.
    disk.addFolder(folder, "D64");
    EXPECT_EQ(verdict(disk.image), kTooDeep);
}

TEST(Fat16Validation, TreeAndChainFaults)
{
    // In a directory entry, offset 26 holds the first cluster and offset 28 the size. addFile and
    // addEntry return the entry's offset, so the cases can change these fields afterwards. setFat
    // must keep both tables equal, or the disagreement check would answer before the chain is
    // followed.
    struct Case {
        const char* what;
        std::function<void(TestDisk&)> damage;
        std::string message;
    } cases[] = {
        {"two files share a cluster",
         [](TestDisk& d) {
             uint64_t a = d.addFile(0, "A.TXT", testdisk::pattern(100, 1));
             // B.TXT starts at the cluster that A.TXT already owns. Each chain is sound by itself;
             // only tracking used clusters over the whole tree finds the clash.
             d.addEntry(0, "B.TXT", 0x20, d.get16(a + 26), 100);
         },
         kCrossLinked},
        {"a folder entry names its own parent's cluster",
         [](TestDisk& d) {
             uint32_t games = d.addFolder(0, "GAMES");
             // LOOP points back at GAMES itself. Its cluster is already claimed, so the walk
             // reports a cross-link instead of descending until the depth limit.
             d.addEntry(games, "LOOP", 0x10, static_cast<uint16_t>(games), 0);
         },
         kCrossLinked},
        {"folder without a cluster", [](TestDisk& d) { d.addEntry(0, "EMPTY", 0x10, 0, 0); }, kInvalidFolder},
        {"chain shorter than the size",
         [](TestDisk& d) { d.put32(d.addFile(0, "A.TXT", testdisk::pattern(512, 1)) + 28, 513); }, kTruncated},
        {"chain longer than the size",
         [](TestDisk& d) { d.put32(d.addFile(0, "A.TXT", testdisk::pattern(2000, 1)) + 28, 10); }, ""},
        {"empty file without a cluster", [](TestDisk& d) { d.addEntry(0, "E.TXT", 0x20, 0, 0); }, ""},
        {"first cluster 1", [](TestDisk& d) { d.addEntry(0, "A.TXT", 0x20, 1, 1); }, kInvalidCluster},
        {"first cluster past the last",
         [](TestDisk& d) { d.addEntry(0, "A.TXT", 0x20, static_cast<uint16_t>(d.clusterCount + 2), 1); },
         kInvalidCluster},
        {"chain loops back",
         [](TestDisk& d) {
             // 1500 bytes need three 512-byte clusters, which gives a chain long enough to be bent
             // back.
             uint64_t a = d.addFile(0, "A.TXT", testdisk::pattern(1500, 1));
             uint16_t first = d.get16(a + 26);
             // Links the third cluster to the first. This relies on the builder handing out
             // consecutive clusters on a fresh disk.
             d.setFat(first + 2, first);
         },
         kCyclic},
        {"link 0xFFF7 (bad cluster)", [](TestDisk& d) { d.setFat(d.get16(d.addFile(0, "A.TXT", {1}) + 26), 0xFFF7); },
         kInvalidChain},
        {"link to a free cluster", [](TestDisk& d) { d.setFat(d.get16(d.addFile(0, "A.TXT", {1}) + 26), 0x0000); },
         kInvalidChain},
        {"link 1", [](TestDisk& d) { d.setFat(d.get16(d.addFile(0, "A.TXT", {1}) + 26), 0x0001); }, kInvalidChain},
        {"link past the last cluster",
         [](TestDisk& d) {
             // Clusters are numbered from 2, so the last is clusterCount + 1 and this link is the
             // first value past it.
             d.setFat(d.get16(d.addFile(0, "A.TXT", {1}) + 26), static_cast<uint16_t>(d.clusterCount + 2));
         },
         kInvalidChain},
        {"link 0xFFF8 ends a chain", [](TestDisk& d) { d.setFat(d.get16(d.addFile(0, "A.TXT", {1}) + 26), 0xFFF8); },
         ""},
        {"link 0xFFFC ends a chain", [](TestDisk& d) { d.setFat(d.get16(d.addFile(0, "A.TXT", {1}) + 26), 0xFFFC); },
         ""},
        {"deleted, dot and label entries are not followed",
         [](TestDisk& d) {
             // 0xE5 as the first name byte marks a deleted entry, so its start cluster and size no
             // longer count.
             d.image[d.addEntry(0, "GONE.TXT", 0x20, 7777, 99)] = 0xE5;
             // Cluster 9999 does not exist on a 4 MB disk with 512-byte clusters. Following this
             // entry or the next would give kInvalidCluster.
             d.addEntry(0, "LABEL", 0x08, 9999, 0);
             // Attribute 0x0F marks a long-name fragment; it includes the label bit 0x08.
             d.addEntry(0, "LONGNAMEFRG", 0x0F, 9999, 0);
         },
         ""},
        {"entries after the end of the folder are not looked at",
         [](TestDisk& d) {
             d.addFile(0, "A.TXT", {1});
             // The sixth root slot. A.TXT fills the first, and the empty slots in between begin
             // with a zero byte, which ends the folder.
             uint64_t stale = d.rootOffset + 32 * 5;
             std::copy_n("STALE   TXT", 11, d.image.begin() + static_cast<std::ptrdiff_t>(stale));
             // Start cluster 1 is invalid, so reading past the end marker would turn the verdict
             // into kInvalidCluster.
             d.put16(stale + 26, 1);
         },
         ""},
        // Unreferenced used clusters are not looked for.
        {"lost clusters", [](TestDisk& d) { d.setFat(100, 0xFFFF); }, ""},
    };
    for (const Case& c : cases) {
        // Cases count on a fresh disk, both for free root slots and for the clusters that addFile
        // gets.
        TestDisk disk;
        c.damage(disk);
        EXPECT_EQ(verdict(disk.image), c.message) << c.what;
    }
}
