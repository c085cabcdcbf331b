// DOS paths resolved on a volume, and DOS names chosen for imported Windows items.
#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using testdisk::TestDisk;
using testdisk::thrown;

namespace {

// Keeps the padding, so expected values below are full 11-byte names without a dot.
std::string text(const DosName& name)
{
    return std::string(name.data(), name.size());
}

// Each test gets a fresh disk with GAMES in the root, DOOM and README.TXT inside GAMES, and a
// volume label. Folders are identified by their first cluster, with 0 standing for the root.
class DosPaths : public ::testing::Test {
protected:
    DosPaths()
    {
        games = disk.addFolder(0, "GAMES");
        doom = disk.addFolder(games, "DOOM");
        readme = disk.addFile(games, "README.TXT", {1, 2, 3});
        // Attribute 0x08 marks a volume label. Path lookups must pass over it, yet its name still
        // blocks an imported item from using MYDISK.
        disk.addEntry(0, "MYDISK", 0x08, 0, 0);
    }

    // Opens a new volume on each call, so entries a test has just added are seen. Choosing a name
    // does not claim it: the alias table gets CLOCK_ for both a file and a folder in the same
    // root.
    std::string unique(uint32_t folder, const std::wstring& name, bool isFolder)
    {
        Fat16Volume volume(DiskImageView(disk.image));
        return text(volume.uniqueDosName(folder, hostPathFromWide(name), isFolder));
    }

    TestDisk disk;
    uint32_t games = 0;
    uint32_t doom = 0;
    // Byte offset of the directory entry within the image, not a cluster number like the two
    // above.
    uint64_t readme = 0;
};

}  // namespace

TEST_F(DosPaths, FoldersResolveInAnyPathSpelling)
{
    Fat16Volume volume(DiskImageView(disk.image));
    // The drive prefix is optional, case is ignored, both slashes separate, and doubled or
    // trailing separators add no component.
    for (const char* path : {"C:\\GAMES\\DOOM", "C:/games/doom", "\\GAMES\\\\DOOM", "c:GAMES/DOOM/", "GAMES\\DOOM"})
        EXPECT_EQ(volume.resolveFolder(path), doom) << path;
    // With no component left after the prefix and separators, the result is the root, cluster 0.
    for (const char* path : {"C:\\", "C:", "c:\\", "", "\\", "//"})
        EXPECT_EQ(volume.resolveFolder(path), 0u) << path;
}

TEST_F(DosPaths, FolderResolutionFailures)
{
    Fat16Volume volume(DiskImageView(disk.image));
    // Each component goes through the 8.3 rules before it is looked up. Only C: is taken off as a
    // drive, so "D:" is read as a name and refused for its colon; "." and ".." are refused as
    // empty names rather than followed. A file in the place of a folder counts as missing.
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"C:\\GAMES\\README.TXT", "The selected DOS folder does not exist."},
        {"C:\\NOPE", "The selected DOS folder does not exist."},
        {"C:\\MYDISK", "The selected DOS folder does not exist."},  // the label is never found
        {"D:\\GAMES", "Use a DOS 8.3 name without slashes or spaces."},
        {"C:\\GAMES\\..", "Enter a DOS 8.3 file or folder name."},
        {"C:\\GAMES\\.\\DOOM", "Enter a DOS 8.3 file or folder name."},
        {"C:\\LONGFOLDERNAME", "Names must have up to 8 letters and a 3-letter extension."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrown([&] { volume.resolveFolder(c.path); }), c.message) << c.path;
}

TEST_F(DosPaths, ItemsResolveToTheirFolderAndEntry)
{
    Fat16Volume volume(DiskImageView(disk.image));
    // An item is given by its parent folder's cluster and the offset of its entry, so an item in
    // the root has parent 0.
    ItemRef item = volume.resolveItem("C:\\games\\readme.txt");
    EXPECT_EQ(item.parentCluster, games);
    EXPECT_EQ(item.entryOffset, readme);
    EXPECT_EQ(volume.resolveItem("C:/GAMES").parentCluster, 0u);

    // Unlike folder paths, item paths need a separator before the last component and something
    // after it. A bare "README.TXT" and "C:\GAMES\" therefore both get the root message. A missing
    // parent is reported with the folder sentence, a missing last component with the item
    // sentence.
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"C:\\", "Select a file or folder, not the C: root."},
        {"", "Select a file or folder, not the C: root."},
        {"README.TXT", "Select a file or folder, not the C: root."},
        {"C:\\GAMES\\", "Select a file or folder, not the C: root."},
        {"C:\\GAMES\\NOPE.TXT", "The selected DOS item no longer exists."},
        {"C:\\MYDISK", "The selected DOS item no longer exists."},
        {"C:\\NOPE\\README.TXT", "The selected DOS folder does not exist."},
        {"C:\\GAMES\\READ ME.TXT", "Use a DOS 8.3 name without slashes or spaces."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrown([&] { volume.resolveItem(c.path); }), c.message) << c.path;
}

TEST_F(DosPaths, ValidFreeWindowsNamesAreKept)
{
    EXPECT_EQ(unique(0, L"readme.txt", false), "README  TXT");
    // '$' survives because the name is already valid 8.3 and free; the narrower alias alphabet
    // applies only once an alias is needed.
    EXPECT_EQ(unique(0, L"a$b.zip", false), "A$B     ZIP");
    EXPECT_EQ(unique(0, L"Tools.old", true), "TOOLS   OLD");
    // Only the last component of the host path gives the name, with either kind of separator.
    EXPECT_EQ(unique(0, L"C:\\Users\\me\\Downloads\\game.exe", false), "GAME    EXE");
    EXPECT_EQ(unique(0, L"/home/me/Downloads/Makefile", false), "MAKEFILE   ");
}

TEST_F(DosPaths, AliasesForInvalidOrTakenNames)
{
    // These two make names taken inside GAMES only; the same names in the root would stay free.
    disk.addFile(games, "GAME.EXE", {1});
    disk.addFile(games, "A$B.ZIP", {1});
    // Equals the first 8 characters of MYDOCUMENTS, so "My Documents" has to move on to MYDOCU~1.
    disk.addFolder(0, "MYDOCUME");
    // An alias is first tried without a number. "report final.docx" becomes REPORTFI and DOC by
    // cutting both parts; a$b.zip is taken in GAMES, but its cleaned form A_B.ZIP is free and
    // needs no suffix. A device name gets a leading '_', except CLOCK$, which stops being reserved
    // once '$' turns into '_'.
    struct Case {
        uint32_t folder;
        std::wstring name;
        // Files split at the last dot: "a.b.c" gives AB and C. Folder aliases have no extension,
        // so "Tools.ver2.old" runs together as TOOLSVER2OLD and is cut to TOOLSVER. In "x. " the
        // extension is a lone space, which cleans to nothing and takes the FILE fallback, cut to
        // FIL.
        bool isFolder;
        const char* stored;
    } cases[] = {
        {0, L"My Documents", true, "MYDOCU~1   "},
        {0, L"report final.docx", false, "REPORTFIDOC"},
        {games, L"Game.exe", false, "GAME~1  EXE"},
        {0, L"con.txt", false, "_CON    TXT"},
        {0, L"LPT1", true, "_LPT1      "},
        {0, L"CLOCK$", false, "CLOCK_     "},
        {0, L"clock$.sys", false, "CLOCK_  SYS"},
        {0, L"CLOCK$.DAT", false, "CLOCK_  DAT"},
        {0, L"CLOCK$", true, "CLOCK_     "},
        {0, L"clock$.sys", true, "CLOCK_SY   "},
        {0, L"na\u00efve.txt", false, "NA_VE   TXT"},
        {0, L".profile", false, "PROFILE    "},
        {0, L"a.b.c", false, "AB      C  "},
        {games, L"a$b.zip", false, "A_B     ZIP"},
        {0, L"Tools.ver2.old", true, "TOOLSVER   "},
        {0, L"x. ", false, "X       FIL"},
        {0, L"x. .", false, "X          "},
        {0, L"...", false, "FILE       "},
        {0, L"MYDISK", true, "MYDISK~1   "},  // the volume label counts as taken
        {games, L"README.TXT", false, "README~1TXT"},
        {0, L"verylongname.text", false, "VERYLONGTEX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unique(c.folder, c.name, c.isFolder), c.stored);
}

TEST_F(DosPaths, AliasSuffixesShortenTheStem)
{
    // MYDOCUME, MYDOCU~1 ... MYDOCU~9, MYDOC~10 ... MYDOC~99 and MYDO~100 all taken.
    disk.addFolder(0, "MYDOCUME");
    uint32_t folder = disk.addFolder(0, "MANY");
    disk.addEntry(folder, "MYDOCUME", 0x20, 0, 0);
    // The suffix eats into the stem so that both fit 8 characters: "~1" leaves 6, "~10" leaves 5.
    // With 1 to 99 taken, the next try is "~100" on the 4 characters MYDO.
    for (int i = 1; i < 100; ++i) {
        std::string suffix = testdisk::numbered("~", i);
        disk.addEntry(folder, std::string("MYDOCUME").substr(0, 8 - suffix.size()) + suffix, 0x20, 0, 0);
    }
    EXPECT_EQ(unique(folder, L"My Documents", true), "MYDO~100   ");
    // Stem and extension are compared together, so the taken MYDOCUME without an extension does
    // not block MYDOCUME.TXT.
    EXPECT_EQ(unique(folder, L"My Documents.txt", false), "MYDOCUMETXT");
}

TEST_F(DosPaths, AllCandidatesTakenIsAnError)
{
    // A folder holding every name X, X~1 ... X~99999 that the stem "X" can give.
    TestDisk huge;
    uint32_t folder = huge.addFolder(0, "FULL");
    std::vector<std::string> names{"X"};
    for (int i = 1; i < 100000; ++i)
        names.push_back(testdisk::numbered("X~", i));
    uint64_t perCluster = huge.clusterBytes / 32;
    // Rounds up to whole clusters and counts two more slots for the folder's own "." and ".."
    // entries. With 16 entries per cluster, 100002 slots would need 6251 clusters.
    uint64_t needed = (names.size() + 2 + perCluster - 1) / perCluster;
    // The folder already owns one cluster, so only the rest are allocated and linked behind it.
    huge.setFat(folder, huge.allocate((needed - 1) * huge.clusterBytes));
    // Must follow the linking above, since the slot offsets are gathered along the folder's chain.
    std::vector<uint64_t> slots = huge.slots(folder);
    for (size_t i = 0; i < names.size(); ++i) {
        std::string padded = testdisk::padName(names[i]);
        // Writes the entries straight into the image; i + 2 leaves the dot entries in place.
        std::copy(padded.begin(), padded.end(), huge.image.begin() + static_cast<std::ptrdiff_t>(slots[i + 2]));
        // Byte 11 of an entry is its attribute; 0x20 makes it an ordinary file.
        huge.image[slots[i + 2] + 11] = 0x20;
    }
    Fat16Volume volume(DiskImageView(huge.image));
    EXPECT_EQ(thrown([&] { volume.uniqueDosName(folder, hostPathFromWide(L"x"), true); }),
              "Too many duplicate DOS file names.");
}
