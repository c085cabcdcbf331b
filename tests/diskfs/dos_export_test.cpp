// Export of DOS files and folders to new Windows paths.
#include "diskfs/dos_export.h"
#include "host/host_fs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;
using testdisk::TestDisk;
using testdisk::thrown;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Lists a host folder as "NAME/" for folders and "NAME size" for files, with forward slashes on
// any host. Contents are not part of it; the tests read the files where bytes matter.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> items;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(item.path(), root).generic_string();
        items.insert(item.is_directory() ? name + "/"
                                         : name + " " + std::to_string(static_cast<uint64_t>(item.file_size())));
    }
    return items;
}

// Each test gets a fresh image and an empty host folder. The image mixes items an export must copy
// with two it must leave out, the volume label and a deleted file.
class DosExport : public ::testing::Test {
protected:
    DosExport()
    {
        // Attribute 0x08 marks a volume label, which is neither a file nor a folder.
        disk.addEntry(0, "MYDISK", 0x08, 0, 0);
        disk.addFile(0, "README.TXT", testdisk::pattern(1300, 1));
        // The value returned by addFolder serves as the parent of later items; 0 stands for the
        // root.
        uint32_t games = disk.addFolder(0, "GAMES");
        uint32_t doom = disk.addFolder(games, "DOOM");
        disk.addFile(doom, "DOOM.EXE", testdisk::pattern(5000, 2));
        disk.addFolder(doom, "SAVES");
        disk.addFile(games, "EMPTY.TXT", {});
        // addFile returns the position of the directory entry in the image. Setting its first byte
        // to 0xE5 marks the file as deleted in FAT.
        disk.image[disk.addFile(games, "GONE.TXT", {9})] = 0xE5;
    }

    TestDisk disk;
    TempDir dir;
};

}  // namespace

TEST_F(DosExport, RootExportCopiesEveryListedItem)
{
    exportDosItem(disk.image, "C:\\", dir / "OUT");
    // MYDISK and GONE.TXT are absent, while the empty folder SAVES and the empty file are created.
    EXPECT_EQ(tree(dir / "OUT"),
              (std::set<std::string>{"README.TXT 1300", "GAMES/", "GAMES/DOOM/", "GAMES/DOOM/DOOM.EXE 5000",
                                     "GAMES/DOOM/SAVES/", "GAMES/EMPTY.TXT 0"}));
    EXPECT_EQ(readFile(dir / "OUT" / "GAMES" / "DOOM" / "DOOM.EXE"), testdisk::pattern(5000, 2));
    exportDosItem(disk.image, "C:", dir / "OUT2");
    EXPECT_EQ(tree(dir / "OUT2"), tree(dir / "OUT"));
}

TEST_F(DosExport, ItemExportWritesTheItemItselfAtThePath)
{
    // The destination path names the exported item itself: the contents of DOOM land directly in
    // X, without a DOOM folder between. The lower-case path with a forward slash below finds
    // README.TXT all the same.
    exportDosItem(disk.image, "C:\\GAMES\\DOOM", dir / "X");
    EXPECT_EQ(tree(dir / "X"), (std::set<std::string>{"DOOM.EXE 5000", "SAVES/"}));
    exportDosItem(disk.image, "c:/readme.txt", dir / "Y");
    EXPECT_EQ(readFile(dir / "Y"), testdisk::pattern(1300, 1));
    exportDosItem(disk.image, "C:\\GAMES\\EMPTY.TXT", dir / "E");
    EXPECT_EQ(fs::file_size(dir / "E"), 0u);
    exportDosItem(disk.image, "C:\\GAMES\\DOOM\\SAVES", dir / "S");
    EXPECT_TRUE(fs::is_empty(dir / "S"));
}

TEST_F(DosExport, AnExistingDestinationIsNeverWritten)
{
    // Even an empty folder counts as existing and is refused.
    fs::create_directory(dir / "OUT");
    testsupport::writeFile(dir / "FILE", {7, 7});
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\", dir / "OUT"); }),
              "Export must use a new destination folder.");
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\README.TXT", dir / "FILE"); }),
              "Export must use a new destination folder.");
    EXPECT_TRUE(fs::is_empty(dir / "OUT"));
    EXPECT_EQ(readFile(dir / "FILE"), (std::vector<uint8_t>{7, 7}));

    // The create-new file refuses an existing file on its own, too.
    HostNewFile again(dir / "FILE");
    EXPECT_FALSE(again.isOpen());
    EXPECT_EQ(readFile(dir / "FILE"), (std::vector<uint8_t>{7, 7}));
}

TEST_F(DosExport, PathFailures)
{
    // A lower-case "c:\" is not taken as a request for the whole drive, unlike "C:\" and "C:"
    // above; it is refused and creates nothing.
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "c:\\", dir / "A"); }),
              "Select a file or folder, not the C: root.");
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\NOPE.TXT", dir / "B"); }),
              "The selected DOS item no longer exists.");
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\NOPE\\X", dir / "C"); }),
              "The selected DOS folder does not exist.");
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\README.TXT", dir / "missing" / "D"); }),
              "Could not create an exported file.");
    // A missing parent is reported differently for a folder than for a file: the exception of
    // std::filesystem comes through, so its type is caught here. The parent is not created on the
    // way.
    try {
        exportDosItem(disk.image, "C:\\GAMES", dir / "missing" / "E");
        ADD_FAILURE() << "exported into a missing folder";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("create_directory"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(dir / "A"));
}

TEST_F(DosExport, EntriesThatAreNoDosNamesStopTheExport)
{
    // Written by other software: a name with a space, and a device name.
    uint32_t odd = disk.addFolder(0, "ODD");
    disk.addFile(odd, "FIRST.TXT", {1});
    // The space lies inside the name and not in its padding, so it cannot be dropped as filler.
    disk.addEntry(odd, "MY FILETXT ", 0x20, 0, 0);
    disk.addFile(odd, "LAST.TXT", {1});
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\ODD", dir / "ODD"); }),
              "Use a DOS 8.3 name without slashes or spaces.");
    // Entries are exported in stored order and the bad one ends the run, so LAST.TXT is not
    // written.
    EXPECT_EQ(tree(dir / "ODD"), (std::set<std::string>{"FIRST.TXT 1"}));  // what came before stays

    uint32_t devices = disk.addFolder(0, "DEV");
    // CON is a device name on Windows and is refused on any host, so the outcome does not depend
    // on where the test runs.
    disk.addEntry(devices, "CON", 0x20, 0, 0);
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\DEV", dir / "DEV"); }),
              "Reserved device names cannot be used or exported.");
}

TEST_F(DosExport, LowerCaseStoredNamesKeepTheirCase)
{
    uint32_t mixed = disk.addFolder(0, "MIXED");
    disk.addEntry(mixed, "notes   txt", 0x20, 0, 0);
    disk.addEntry(mixed, "NOTES   TXT", 0x20, 0, 0);
    // Finds out whether the host folds case by writing "probe" and looking for "PROBE". A separate
    // folder keeps the probe out of the export's destination.
    TempDir probe;
    testsupport::writeFile(probe / "probe", {});
    bool foldsCase = fs::exists(probe / "PROBE");
    if (foldsCase) {
        // Two stored names that Windows treats as one.
        EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\MIXED", dir / "M"); }),
                  "The export destination already exists. Choose a new folder.");
    } else {
        exportDosItem(disk.image, "C:\\MIXED", dir / "M");
        EXPECT_EQ(tree(dir / "M"), (std::set<std::string>{"notes.txt 0", "NOTES.TXT 0"}));
    }
}

TEST_F(DosExport, TheImageIsValidatedFirst)
{
    // Flips one bit in a single copy of the allocation table, so the two copies differ. The
    // missing OUT folder then shows that validation runs before anything is created.
    disk.image[disk.fatOffset + 100] ^= 1;
    EXPECT_EQ(thrown([&] { exportDosItem(disk.image, "C:\\", dir / "OUT"); }),
              "The two C: allocation tables disagree. Restore a valid backup first.");
    EXPECT_FALSE(fs::exists(dir / "OUT"));
}
