// Listing, reading, new folder, rename and delete through the public functions.
#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using testdisk::TestDisk;
using testdisk::thrown;

namespace {

// Exercises listing, reading and changing DOS items on a small FAT16 image, partly through the
// public functions' results and partly by looking at raw directory and allocation table bytes. The
// fixture builds a fixed tree, and change() passes the image through modifyDosItem and keeps the
// returned one only if nothing was thrown. Changes within a test therefore add up, while a failed
// one leaves the disk as it was. Failures are compared by their sentence, with an empty string
// standing for success. names() keeps only the row names and their order.
std::vector<std::string> names(const std::vector<DosDirEntry>& rows)
{
    std::vector<std::string> result;
    for (const DosDirEntry& row : rows)
        result.push_back(row.name);
    return result;
}

class DosItems : public ::testing::Test {
protected:
    // The tree is C:\GAMES and README.TXT, with ZETA.TXT, ALPHA and UTILS in GAMES and TOOL.COM in
    // UTILS. Entries are added out of alphabetical order so that sorting shows in a listing.
    // Cluster counts and a reused cluster number are checked below, so added files or a new order
    // here would change those tests.
    DosItems()
    {
        disk.addEntry(0, "FRESHDISK", 0x08, 0, 0);
        games = disk.addFolder(0, "GAMES");
        disk.addFile(0, "README.TXT", testdisk::pattern(1000, 4));
        disk.addFile(games, "ZETA.TXT", {1});
        disk.addFile(games, "ALPHA", {});
        utils = disk.addFolder(games, "UTILS");
        disk.addFile(utils, "TOOL.COM", testdisk::pattern(40, 2));
    }

    // Applies one change; the disk keeps its image when the change fails.
    std::string change(DosItemOperation operation, const char* path, const char* name)
    {
        // modifyDosItem returns a new image. If it throws, the assignment never happens and
        // disk.image stays untouched.
        return thrown([&] { disk.image = modifyDosItem(disk.image, operation, path, name); });
    }

    TestDisk disk;
    // First cluster numbers of the two folders, used as the parent argument when entries are
    // added; 0 as the parent means the root.
    uint32_t games = 0;
    uint32_t utils = 0;
};

}  // namespace

TEST_F(DosItems, ListingPutsFoldersFirstAndHidesLabelsDotsAndDeletedEntries)
{
    // addFile returns the offset of the directory entry in the image. 0xE5 in the first name byte
    // is the FAT mark of a deleted entry.
    disk.image[disk.addFile(games, "GONE.TXT", {1})] = 0xE5;
    // Attribute 0x0F marks a long-name fragment, which shares the label bit and must not be listed
    // as a file.
    disk.addEntry(games, "LONGNAMEFRG", 0x0F, 0, 0);
    EXPECT_EQ(names(listDosFolder(disk.image, "C:\\")), (std::vector<std::string>{"GAMES", "README.TXT"}));
    std::vector<DosDirEntry> rows = listDosFolder(disk.image, "C:\\GAMES");
    EXPECT_EQ(names(rows), (std::vector<std::string>{"UTILS", "ALPHA", "ZETA.TXT"}));
    EXPECT_TRUE(rows[0].isFolder);
    EXPECT_EQ(rows[0].size, 0u);
    EXPECT_FALSE(rows[2].isFolder);
    EXPECT_EQ(rows[2].size, 1u);
    // Date and time come back as the packed 16-bit words of the directory entry, not as decoded
    // calendar values.
    EXPECT_EQ(rows[2].date, 0x5A21);
    EXPECT_EQ(rows[2].time, 0x6000);
}

TEST_F(DosItems, ListingOrderIsUnsignedByteOrderWithPrefixesFirst)
{
    uint32_t mixed = disk.addFolder(0, "MIXED");
    for (const char* name : {"_A", "B", "AB", "A", "9", "-X", "A.B"})
        disk.addFile(mixed, name, {});
    // Written as a raw, space-padded 11-byte name field. The byte 0xE9 is negative where char is
    // signed, so a signed comparison would put this name first instead of last.
    disk.addEntry(mixed, std::string("\xE9NAME      ", 11), 0x20, 0, 0);
    disk.addFolder(mixed, "ZDIR");
    // ZDIR leads only because it is a folder. A comes before A.B as its prefix, and A.B before AB
    // because the dot (0x2E) is lower than B (0x42).
    EXPECT_EQ(names(listDosFolder(disk.image, "C:\\MIXED")),
              (std::vector<std::string>{"ZDIR", "-X", "9", "A", "A.B", "AB", "B", "_A", "\xE9NAME"}));
}

// A path that leads to a file gets the same sentence as one that leads nowhere: for a listing,
// both mean there is no such folder.
TEST_F(DosItems, ListingAFileOrMissingFolderFails)
{
    EXPECT_EQ(thrown([&] { listDosFolder(disk.image, "C:\\README.TXT"); }), "The selected DOS folder does not exist.");
    EXPECT_EQ(thrown([&] { listDosFolder(disk.image, "C:\\NOPE"); }), "The selected DOS folder does not exist.");
}

TEST_F(DosItems, ReadingReturnsExactlyTheSizeInBytes)
{
    EXPECT_EQ(readDosFile(disk.image, "C:\\README.TXT"), testdisk::pattern(1000, 4));
    EXPECT_EQ(readDosFile(disk.image, "C:\\GAMES\\ALPHA"), std::vector<uint8_t>{});
    // Three clusters and one byte, spread over non-contiguous clusters.
    disk.setFat(200, 0xFFFF);
    disk.setFat(202, 0xFFFF);
    std::vector<uint8_t> data = testdisk::pattern(3 * 512 + 1, 8);
    disk.addFile(utils, "SPREAD.BIN", data);
    // Lookup ignores case and takes forward slashes as separators.
    EXPECT_EQ(readDosFile(disk.image, "c:/games/utils/spread.bin"), data);
    // Clusters beyond the size contribute nothing.
    disk.put32(disk.entryOffset(utils, "SPREAD.BIN") + 28, 700);
    EXPECT_EQ(readDosFile(disk.image, "C:\\GAMES\\UTILS\\SPREAD.BIN"),
              std::vector<uint8_t>(data.begin(), data.begin() + 700));
}

TEST_F(DosItems, ReadingFailures)
{
    EXPECT_EQ(thrown([&] { readDosFile(disk.image, "C:\\GAMES"); }), "Select a DOS file.");
    EXPECT_EQ(thrown([&] { readDosFile(disk.image, "C:\\"); }), "Select a file or folder, not the C: root.");
    EXPECT_EQ(thrown([&] { readDosFile(disk.image, "C:\\NONE.TXT"); }), "The selected DOS item no longer exists.");
    DiskImage broken = disk.image;
    // Only the first table of a copy is changed. Reading compares both tables before it returns
    // data, and the fixture's own disk stays usable.
    broken[disk.fatOffset] ^= 1;
    EXPECT_EQ(thrown([&] { readDosFile(broken, "C:\\README.TXT"); }),
              "The two C: allocation tables disagree. Restore a valid backup first.");
}

TEST_F(DosItems, NewFolderRenameAndDelete)
{
    // The name is typed in lower case and stored as DOOM, as the next call's path and the listing
    // show.
    ASSERT_EQ(change(DosItemOperation::NewFolder, "C:\\GAMES", "doom"), "");
    ASSERT_EQ(change(DosItemOperation::NewFolder, "C:\\GAMES\\DOOM", "SAVES"), "");
    EXPECT_EQ(names(listDosFolder(disk.image, "C:\\GAMES")),
              (std::vector<std::string>{"DOOM", "UTILS", "ALPHA", "ZETA.TXT"}));
    EXPECT_TRUE(listDosFolder(disk.image, "C:\\GAMES\\DOOM\\SAVES").empty());

    // Renaming keeps everything but the name, and a folder's contents stay reachable.
    uint64_t entry = disk.entryOffset(0, "README.TXT");
    // A directory entry is 32 bytes, the first 11 of them the name. Bytes 11 to 31 hold
    // attributes, times, first cluster and size, and a rename must carry them over.
    std::vector<uint8_t> before(disk.image.begin() + static_cast<std::ptrdiff_t>(entry) + 11,
                                disk.image.begin() + static_cast<std::ptrdiff_t>(entry) + 32);
    ASSERT_EQ(change(DosItemOperation::Rename, "C:\\README.TXT", "read.me"), "");
    // The same offset shows that the entry was renamed in its slot and not written anew elsewhere.
    EXPECT_EQ(disk.entryOffset(0, "READ.ME"), entry);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), disk.image.begin() + static_cast<std::ptrdiff_t>(entry) + 11));
    // The contents hang on the folder's first cluster, not on its name, so changing the one entry
    // in the root is enough.
    ASSERT_EQ(change(DosItemOperation::Rename, "C:\\GAMES", "PLAY"), "");
    EXPECT_EQ(readDosFile(disk.image, "C:\\PLAY\\UTILS\\TOOL.COM"), testdisk::pattern(40, 2));

    // Delete pays no attention to the name argument.
    ASSERT_EQ(change(DosItemOperation::Delete, "C:\\PLAY\\UTILS\\TOOL.COM", "ignored"), "");
    // Deleting a folder takes its contents with it; it need not be empty.
    ASSERT_EQ(change(DosItemOperation::Delete, "C:\\PLAY", ""), "");
    EXPECT_EQ(names(listDosFolder(disk.image, "C:\\")), (std::vector<std::string>{"READ.ME"}));
}

TEST_F(DosItems, DeletedFolderClustersAreReusedByTheNextAllocation)
{
    uint32_t deep = disk.addFolder(utils, "DEEP");
    disk.addFile(deep, "BIG.DAT", testdisk::pattern(5000, 1));
    // Saves the first allocation table before the delete, so that clusters in use then and free
    // now can be counted.
    std::vector<uint8_t> fatBefore(disk.image.begin() + static_cast<std::ptrdiff_t>(disk.fatOffset),
                                   disk.image.begin() + static_cast<std::ptrdiff_t>(disk.fatOffset + disk.fatBytes));
    ASSERT_EQ(change(DosItemOperation::Delete, "C:\\GAMES", ""), "");
    uint32_t freed = 0;
    for (uint32_t c = 2; c < disk.clusterCount + 2; ++c)
        freed += disk.fat(c) == 0 && (fatBefore[2 * c] | fatBefore[2 * c + 1]) != 0;
    // BIG.DAT has 5000 bytes, which fill nine clusters of 512 and part of a tenth. With the five
    // single clusters that makes 15. ALPHA is empty and frees nothing.
    EXPECT_EQ(freed, 1u + 1 + 1 + 1 + 1 + 10);  // GAMES, ZETA, UTILS, TOOL, DEEP, BIG.DAT
    ASSERT_EQ(change(DosItemOperation::NewFolder, "C:\\", "NEW"), "");
    // Byte 26 holds the first cluster. The new folder gets the very cluster GAMES had, so the
    // delete gave it back for use.
    EXPECT_EQ(disk.get16(disk.entryOffset(0, "NEW") + 26), games);
}

TEST_F(DosItems, ChangeFailuresLeaveTheImageAlone)
{
    // Some rows fix which check speaks first: with a missing folder and a bad name, the path is
    // reported. Renaming an item to its own name counts as taken, even in other case. A path
    // ending in a backslash names no item to delete, whatever comes before it.
    struct Case {
        DosItemOperation operation;
        const char* path;
        const char* name;
        const char* message;
    } cases[] = {
        {DosItemOperation::NewFolder, "C:\\GAMES", "zeta.txt", "That DOS name already exists."},
        {DosItemOperation::NewFolder, "C:\\", "FRESHDISK", "Names must have up to 8 letters and a 3-letter extension."},
        {DosItemOperation::NewFolder, "C:\\NOPE", "A", "The selected DOS folder does not exist."},
        {DosItemOperation::NewFolder, "C:\\NOPE", "BAD NAME", "The selected DOS folder does not exist."},
        {DosItemOperation::NewFolder, "C:\\", "CON", "Reserved device names cannot be used or exported."},
        {DosItemOperation::NewFolder, "C:\\", "CLOCK$", "Reserved device names cannot be used or exported."},
        {DosItemOperation::NewFolder, "C:\\", "clock$.sys", "Reserved device names cannot be used or exported."},
        {DosItemOperation::NewFolder, "C:\\", "CLOCK$.DAT", "Reserved device names cannot be used or exported."},
        {DosItemOperation::Rename, "C:\\README.TXT", "Clock$", "Reserved device names cannot be used or exported."},
        {DosItemOperation::NewFolder, "C:\\", "", "Enter a DOS 8.3 file or folder name."},
        {DosItemOperation::Rename, "C:\\README.TXT", "readme.txt", "That DOS name already exists."},
        {DosItemOperation::Rename, "C:\\README.TXT", "READ ME.TXT", "Use a DOS 8.3 name without slashes or spaces."},
        {DosItemOperation::Rename, "C:\\README.TXT", "GAMES", "That DOS name already exists."},
        {DosItemOperation::Rename, "C:\\NOPE.TXT", "BAD NAME", "The selected DOS item no longer exists."},
        {DosItemOperation::Rename, "C:\\", "X", "Select a file or folder, not the C: root."},
        {DosItemOperation::Delete, "C:\\", "", "Select a file or folder, not the C: root."},
        {DosItemOperation::Delete, "C:\\GAMES\\", "", "Select a file or folder, not the C: root."},
        {DosItemOperation::Delete, "C:\\GAMES\\NOPE", "", "The selected DOS item no longer exists."},
    };
    for (const Case& c : cases) {
        DiskImage before = disk.image;
        EXPECT_EQ(change(c.operation, c.path, c.name), c.message) << c.path << " " << c.name;
        // The disk is not reset between cases, so this check also assures that the next case
        // starts from the same tree.
        EXPECT_EQ(disk.image, before);
    }
}

TEST_F(DosItems, ANameCheckedOnTheListingGetsTheChangesOwnVerdict)
{
    // New folder in C:\GAMES (ZETA.TXT, ALPHA, UTILS) and rename of C:\README.TXT in the root.
    struct Case {
        DosItemOperation operation;
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "zeta.txt"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "Utils"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "ZETA"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "ALPHA.TXT"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "TOOLONGNAME"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "A.B.C"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "NUL"},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", ""},
        {DosItemOperation::NewFolder, "C:\\GAMES", "C:\\GAMES", "SAVES"},
        {DosItemOperation::Rename, "C:\\README.TXT", "C:\\", "games"},
        {DosItemOperation::Rename, "C:\\README.TXT", "C:\\", "README.TXT"},
        {DosItemOperation::Rename, "C:\\README.TXT", "C:\\", "READ/ME"},
        {DosItemOperation::Rename, "C:\\README.TXT", "C:\\", "README.DOC"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> refusal = newItemNameRefusal(c.name, listDosFolder(disk.image, c.folder));
        const DiskImage before = disk.image;
        // No refusal counts as an empty string, which is also what change() gives on success. The
        // test demands that the two agree and does not spell out the verdict itself.
        EXPECT_EQ(refusal.value_or(""), change(c.operation, c.path, c.name)) << c.path << " " << c.name;
        // Names such as SAVES are accepted and do change the disk, so the image is put back for
        // the next case.
        disk.image = before;
    }
}

// A listing hides the label, so this clash can only be seen by the change itself. The label blocks
// its name in the root alone, which is why the same name works inside GAMES.
TEST_F(DosItems, TheVolumeLabelNameIsTakenInTheRoot)
{
    disk.addEntry(0, "MYDISK", 0x08, 0, 0);
    EXPECT_EQ(change(DosItemOperation::NewFolder, "C:\\", "mydisk"), "That DOS name already exists.");
    EXPECT_EQ(change(DosItemOperation::Rename, "C:\\README.TXT", "MYDISK"), "That DOS name already exists.");
    EXPECT_EQ(change(DosItemOperation::NewFolder, "C:\\GAMES", "MYDISK"), "");
}

TEST_F(DosItems, NoSpaceOrNoSlotForANewFolder)
{
    testdisk::Layout tiny;
    // Of 16 root slots, 15 are filled and LAST takes the final one. MORE then fails for want of a
    // slot, although clusters are still free.
    tiny.rootEntries = 16;
    TestDisk small(tiny);
    for (int i = 0; i < 15; ++i)
        small.addEntry(0, testdisk::numbered("F", i), 0x20, 0, 0);
    DiskImage image = small.image;
    image = modifyDosItem(image, DosItemOperation::NewFolder, "C:\\", "LAST");
    DiskImage full = image;
    EXPECT_EQ(thrown([&] { modifyDosItem(image, DosItemOperation::NewFolder, "C:\\", "MORE"); }),
              "The C: root directory is full.");
    EXPECT_EQ(image, full);

    // Every cluster used: no room for the folder's own cluster.
    TestDisk packed;
    // One file covers every cluster while the root still has slots. Unlike an empty file, a new
    // folder needs a cluster at once, so this fails for space and not for a full root.
    packed.addFile(0, "ALL.DAT", std::vector<uint8_t>(packed.clusterCount * packed.clusterBytes, 1));
    EXPECT_EQ(thrown([&] { modifyDosItem(packed.image, DosItemOperation::NewFolder, "C:\\", "X"); }),
              "C: does not have enough free space. Nothing was imported.");
}

TEST_F(DosItems, AChangeThatWouldNotValidateIsRefused)
{
    // A folder at depth 63 validates; a new folder inside it would be at depth 64.
    std::string path = "C:";
    uint32_t folder = 0;
    // Adds the levels directly to the disk and keeps path in step with them, from D1 below the
    // root to depth 63.
    for (int depth = 1; depth <= 63; ++depth) {
        folder = disk.addFolder(folder, testdisk::numbered("D", depth));
        path += testdisk::numbered("\\D", depth);
    }
    DiskImage before = disk.image;
    // The starting image is acceptable and only the result would not be, so the refusal has to
    // come from checking the changed tree.
    EXPECT_EQ(change(DosItemOperation::NewFolder, path.c_str(), "D64"),
              "The C: directory tree is too deep or damaged.");
    EXPECT_EQ(disk.image, before);
}

TEST_F(DosItems, LongNamesOfOtherSoftwareGoWithTheirEntry)
{
    // Fragments (attribute 0x0F) carry the checksum of their short name at byte 13.
    auto checksum = [](const std::string& shortName) {
        uint8_t sum = 0;
        // Rotates the sum right by one bit and adds the next of the 11 padded name bytes, keeping
        // 8 bits. For MYLETT~1.TXT, M gives 0x4D; rotated, that is 0xA6, and adding Y (0x59) gives
        // 0xFF. The padding counts too, so the name must not be passed in without it.
        for (char c : testdisk::padName(shortName))
            sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
        return sum;
    };
    auto addFragments = [&](const std::string& owner, int count) {
        std::vector<uint64_t> slots;
        // Long-name fragments are stored last part first, directly before their short entry. The
        // first one written carries the highest number with 0x40 added: two fragments start with
        // 0x42 and then 0x01.
        for (int i = count; i >= 1; --i) {
            uint64_t slot = disk.addEntry(games, testdisk::numbered("FRAGMENT", i) + "   ", 0x0F, 0, 0);
            disk.image[slot] = static_cast<uint8_t>(i == count ? 0x40 | i : i);
            disk.image[slot + 13] = checksum(owner);
            slots.push_back(slot);
        }
        return slots;
    };
    // Its checksum fits no entry in the folder. FILLER goes in next, so the stray fragment does
    // not run into those of the letter.
    std::vector<uint64_t> stray = addFragments("SOMEONE.ELS", 1);
    disk.addFile(games, "FILLER", {});
    std::vector<uint64_t> letter = addFragments("MYLETT~1.TXT", 2);
    uint64_t letterEntry = disk.addFile(games, "MYLETT~1.TXT", {1});
    std::vector<uint64_t> folder = addFragments("LONGFO~1", 1);
    disk.addFolder(games, "LONGFO~1");
    // UTILS, LONGFO~1, ALPHA, FILLER, MYLETT~1.TXT and ZETA.TXT make six rows; the four fragments
    // add none.
    ASSERT_EQ(names(listDosFolder(disk.image, "C:\\GAMES")).size(), 6u);

    // The fragments carry the checksum of the old short name and no longer match after a rename,
    // so they are marked deleted while the entry itself stays in its slot.
    ASSERT_EQ(change(DosItemOperation::Rename, "C:\\GAMES\\MYLETT~1.TXT", "LETTER.TXT"), "");
    for (uint64_t slot : letter)
        EXPECT_EQ(disk.image[slot], 0xE5);
    EXPECT_EQ(disk.image[letterEntry], 'L');
    ASSERT_EQ(change(DosItemOperation::Delete, "C:\\GAMES\\LONGFO~1", ""), "");
    EXPECT_EQ(disk.image[folder[0]], 0xE5);
    EXPECT_EQ(disk.image[stray[0]], 0x41);  // belongs to no entry that changed
}

// Tests the comparison on its own, without a disk. The folder Z comes before the file A, so the
// kind outweighs the name.
TEST(DosListingOrder, ComparesFoldersFirstThenUnsignedBytes)
{
    DosDirEntry folder{"Z", true, 0, 0, 0};
    DosDirEntry file{"A", false, 0, 0, 0};
    DosDirEntry high{"\x80", false, 0, 0, 0};
    DosDirEntry prefix{"AB", false, 0, 0, 0};
    EXPECT_TRUE(listingOrder(folder, file));
    EXPECT_FALSE(listingOrder(file, folder));
    // As a signed char, 0x80 would be negative and sort before A.
    EXPECT_TRUE(listingOrder(file, high));
    EXPECT_TRUE(listingOrder(file, prefix));
    EXPECT_FALSE(listingOrder(prefix, file));
    // An entry must not come before itself: std::sort requires a strict ordering, and a comparison
    // that is true for equal rows would break it.
    EXPECT_FALSE(listingOrder(file, file));
}
