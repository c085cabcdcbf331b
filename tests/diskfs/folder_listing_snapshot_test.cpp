/*
 * Checks a folder snapshot against listDosFolder, which reads the same disk directly and so
 * supplies the expected answer for each path. The snapshot is built from a heap copy that is
 * destroyed before the first query, while the original stays available for the comparison. Error
 * texts are compared first, then the rows field by field. A separate test covers an image that is
 * refused when the snapshot is built.
 */
#include "diskfs/folder_listing_snapshot.h"

#include "diskfs/dos_items.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <memory>

using testdisk::TestDisk;

namespace {

void expectSameRows(const std::vector<DosDirEntry>& actual, const std::vector<DosDirEntry>& expected)
{
    // The sizes must match before the loop, since it indexes both lists by the expected count.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].isFolder, expected[i].isFolder);
        EXPECT_EQ(actual[i].size, expected[i].size);
        EXPECT_EQ(actual[i].date, expected[i].date);
        EXPECT_EQ(actual[i].time, expected[i].time);
    }
}

// Folders over several clusters, a label, a long-name fragment, a deleted entry, and
// files whose data the snapshot does not keep: every listing and every refusal is the
// one listDosFolder gives, after the image itself is gone.
TEST(FolderListingSnapshot, ListsLikeTheImageAfterTheImageIsGone)
{
    TestDisk disk;
    disk.addEntry(0, "OXBRIN     ", 0x08, 0, 0);
    uint32_t games = disk.addFolder(0, "GAMES");
    uint32_t deep = disk.addFolder(games, "DEEP");
    // With the two dot entries the folder needs 42 slots; at 16 per cluster that is three
    // clusters.
    for (int i = 0; i < 40; ++i)  // more entries than one 512-byte cluster holds
        disk.addFile(deep, testdisk::numbered("F", i) + ".DAT", testdisk::pattern(700, static_cast<uint8_t>(i)));
    disk.addEntry(games, "LONGNAME   ", 0x0F, 0, 0);
    disk.addFile(games, "PLAY.EXE", testdisk::pattern(1500, 3));
    uint64_t gone = disk.addFile(0, "GONE.TXT", testdisk::pattern(10, 4));
    disk.image[gone] = 0xE5;
    disk.addFile(0, "README.TXT", testdisk::pattern(3000, 1));

    const char* paths[] = {
        "C:\\",         "C:\\GAMES", "c:\\games\\deep\\",     "C:\\GAMES\\DEEP", "C:\\README.TXT", "C:\\GAMES\\NOPE",
        "C:\\LONGNAME", "D:\\",      "C:\\GAMES\\PLAY.EXE\\X"};
    auto image = std::make_unique<DiskImage>(disk.image);
    FolderListingSnapshot snapshot{DiskImageView(*image)};
    image.reset();
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        std::vector<DosDirEntry> expected;
        // A refused path leaves both lists empty, so the row comparison below holds for refusals
        // too.
        std::string expectedError = testdisk::thrown([&] { expected = listDosFolder(disk.image, path); });
        std::vector<DosDirEntry> actual;
        EXPECT_EQ(testdisk::thrown([&] { actual = snapshot.listFolder(path); }), expectedError);
        expectSameRows(actual, expected);
    }
}

TEST(FolderListingSnapshot, RefusesAnImageThatDoesNotValidate)
{
    TestDisk disk;
    disk.addFile(0, "README.TXT", testdisk::pattern(3000, 1));
    // Byte 10 belongs to the entry of cluster 5, and only the first table is changed.
    disk.image[disk.fatOffset + 10] ^= 1;  // the two tables disagree
    EXPECT_EQ(testdisk::thrown([&] { FolderListingSnapshot{DiskImageView(disk.image)}; }),
              "The two C: allocation tables disagree. Restore a valid backup first.");
}

}  // namespace
