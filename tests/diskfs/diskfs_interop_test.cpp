// Independent checks with Debian's tools: images partitioned by sfdisk, formatted by
// mkfs.fat and filled by mtools are read by the diskfs program exactly as mtools reads
// them; every change the program makes leaves a partition that fsck.fat accepts and
// that mtools shows as expected; exports equal mcopy -s; the FAT16 cluster-count
// boundaries are accepted and refused exactly.
#include <gtest/gtest.h>

#ifdef _WIN32

// Gives a Windows run one skipped test with its reason, where the suite would otherwise be
// silently empty.
TEST(DiskfsInterop, RunsOnLinuxOnly)
{
    GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat and mtools are Linux programs";
}

#else

#include "diskfs/dos_items.h"
#include "diskfs/media_classification.h"
#include "tests/diskfs/debian_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"
#include "tests/support/test_paths.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using namespace testdisk;

// The tree as the diskfs program lists it, folder by folder.
void toolTree(const DebianDisk& disk, const std::string& folder, Tree& tree)
{
    // A failed ASSERT returns from this call alone: the test is marked failed, while the callers
    // up the recursion go on with the rows gathered so far.
    Outcome run = tool(disk, {"ls", disk.image.string(), folder});
    ASSERT_EQ(run.status, 0) << folder << ": " << run.err;
    // Indexing creates the key even when ls prints nothing, so an empty folder compares as an
    // empty set and not as a missing one. The reference is used while the recursion adds keys, so
    // Tree has to keep references valid on insertion, as std::map does.
    std::set<std::string>& rows = tree[folder];
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        rows.insert(line);
        // The suffix is six characters long; asking for more than six leaves a name of at least
        // one character and keeps the subtraction from wrapping. "GAMES\t<DIR>" has 11 characters,
        // so the suffix is compared at 5 and substr(0, 5) gives "GAMES".
        if (line.size() > 6 && line.compare(line.size() - 6, 6, "\t<DIR>") == 0)
            toolTree(disk, childPath(folder, line.substr(0, line.size() - 6)), tree);
    }
}

Tree toolTree(const DebianDisk& disk)
{
    Tree tree;
    toolTree(disk, "C:\\", tree);
    return tree;
}

// The same listing through the library in this process (one program start per
// folder costs too much under the sanitizers for the longer change sequences).
void libraryTree(const DiskImage& image, const std::string& folder, Tree& tree)
{
    std::set<std::string>& rows = tree[folder];
    for (const DosDirEntry& entry : listDosFolder(image, folder)) {
        // The row must equal the text of the ls command and of mtoolsTree() byte for byte, because
        // the trees are compared as strings: "GAMES\t<DIR>" for a folder, "README.TXT\t1000" for a
        // file.
        rows.insert(entry.name + "\t" + (entry.isFolder ? std::string("<DIR>") : std::to_string(entry.size)));
        if (entry.isFolder)
            libraryTree(image, childPath(folder, entry.name), tree);
    }
}

Tree libraryTree(const DebianDisk& disk)
{
    Tree tree;
    // The image is read from disk again on each call, so the tree shows what the last program run
    // left there. The temporary lives until the whole recursion has returned.
    libraryTree(readImageFile(disk.image), "C:\\", tree);
    return tree;
}

// Drops the drive's two characters and turns the separators, so "C:\GAMES\ONE.BIN" becomes
// "/GAMES/ONE.BIN" and "C:\" becomes "/". A path shorter than two characters would make substr
// throw.
std::string dosToMtools(const std::string& dosPath)
{
    std::string path = dosPath.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Every file of the tree read by both sides: through the diskfs program, or through
// the library in this process.
void expectSameContents(const DebianDisk& disk, const Tree& tree, bool throughProgram)
{
    DiskImage image = readImageFile(disk.image);
    for (const auto& [folder, rows] : tree) {
        for (const std::string& row : rows) {
            size_t tab = row.find('\t');
            // Folder rows hold nothing to read; the files inside them are reached through the
            // folder's own key in the tree.
            if (row.substr(tab + 1) == "<DIR>")
                continue;
            std::string path = childPath(folder, row.substr(0, tab));
            std::vector<uint8_t> ours;
            if (throughProgram) {
                Outcome run = tool(disk, {"cat", disk.image.string(), path});
                ASSERT_EQ(run.status, 0) << path << ": " << run.err;
                ours.assign(run.out.begin(), run.out.end());
            } else {
                ours = readDosFile(image, path);
            }
            EXPECT_EQ(ours, disk.mtype(dosToMtools(path))) << path;
            // Ties the size in the listing to the number of bytes delivered, which the comparison
            // with mtools above does not cover.
            EXPECT_EQ(ours.size(), std::stoul(row.substr(tab + 1))) << path;
        }
    }
}

// A host tree of files across cluster boundaries, in nested folders.
void fillHostTree(const fs::path& root)
{
    fs::create_directories(root / "GAMES" / "DOOM" / "SAVES");
    fs::create_directories(root / "UTILS");
    writeFile(root / "README.TXT", testdisk::pattern(1000, 1));
    // A FAT file of length zero owns no cluster, so this one exercises reading and copying without
    // a cluster chain.
    writeFile(root / "GAMES" / "EMPTY.DAT", {});
    writeFile(root / "GAMES" / "ONE.BIN", {42});
    writeFile(root / "GAMES" / "DOOM" / "DOOM.EXE", testdisk::pattern(100'000, 2));
    // With 1 KB clusters, 1,024 bytes fill one cluster exactly and the 1,025 bytes of SLOT1.SAV
    // need a second one for a single byte. TOOL.COM ends 7 bytes into its fifth cluster (4 * 1,024
    // + 7 = 4,103).
    writeFile(root / "GAMES" / "DOOM" / "SECTOR.DAT", testdisk::pattern(1024, 3));
    writeFile(root / "GAMES" / "DOOM" / "SAVES" / "SLOT1.SAV", testdisk::pattern(1025, 4));
    writeFile(root / "UTILS" / "TOOL.COM", testdisk::pattern(4103, 5));
}

void populate(const DebianDisk& disk, const fs::path& hostRoot)
{
    // Parents come before children, and the list must name the same folders as fillHostTree(). The
    // iteration below has no defined order and copies files only, so each target folder has to
    // exist beforehand.
    for (const char* folder : {"/GAMES", "/GAMES/DOOM", "/GAMES/DOOM/SAVES", "/UTILS"})
        disk.mmd(folder);
    for (const auto& item : fs::recursive_directory_iterator(hostRoot)) {
        if (item.is_regular_file())
            disk.mcopy(item.path(), fs::path("/" / fs::relative(item.path(), hostRoot)).generic_string());
    }
}

// Maps a host folder to comparable text: "GAMES/" for a folder, the name followed by the complete
// contents for a file. Two equal sets therefore mean equal names, nesting and bytes; times and
// attributes are not compared.
std::set<std::string> hostTree(const fs::path& root)
{
    std::set<std::string> items;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(item.path(), root).generic_string();
        if (item.is_directory())
            items.insert(name + "/");
        else
            items.insert(name + " " + slurp(item.path()));
    }
    return items;
}

// A change made by the diskfs program: it succeeds, fsck.fat finds nothing, and mtools
// shows the same tree as the program.
void expectCleanChange(const DebianDisk& disk, const std::vector<std::string>& arguments)
{
    // The messages below use arguments[2], so a command needs at least three words: the
    // subcommand, the image and a DOS path. A failed run ends this helper but not the test that
    // called it.
    Outcome run = tool(disk, arguments);
    ASSERT_EQ(run.status, 0) << arguments[0] << ": " << run.err;
    EXPECT_EQ(disk.fsck(), "") << "after " << arguments[0] << " " << arguments[2];
    EXPECT_EQ(disk.mtoolsTree(), libraryTree(disk)) << "after " << arguments[0] << " " << arguments[2];
}

}  // namespace

TEST(DiskfsInterop, DebianMadeImagesAreListedAndReadLikeMtools)
{
    // 1 KB clusters on 8 MB, and mkfs.fat's own choice on 48 MB.
    for (auto [megabytes, options] : {std::pair<uint64_t, const char*>{8, "-s 2"}, {48, ""}}) {
        TempDir dir;
        DebianDisk disk(dir, megabytes, options);
        fillHostTree(dir / "host");
        populate(disk, dir / "host");
        writeFile(dir / "long.txt", testdisk::pattern(3000, 9));
        disk.mcopy(dir / "long.txt", "/UTILS/A Long File Name.txt", true);

        Outcome validate = tool(disk, {"validate", disk.image.string()});
        EXPECT_EQ(validate.status, 0) << validate.err;
        Tree tree = disk.mtoolsTree();
        EXPECT_EQ(toolTree(disk), tree) << megabytes;
        // Both sides show the long-named file by its short alias, with the entries that carry the
        // long name hidden. This comes after the comparison of the trees because operator[] would
        // insert a missing key.
        EXPECT_EQ(tree["C:\\UTILS"], (std::set<std::string>{"ALONGF~1.TXT\t3000", "TOOL.COM\t4103"}));
        expectSameContents(disk, tree, true);

        // The size reported is that of the whole image file, not of the partition: 8 MB gives
        // 8388608.
        Outcome classify = tool(disk, {"classify", disk.image.string()});
        EXPECT_EQ(classify.out,
                  "HardDiskImage\t" + std::to_string(megabytes * 1024 * 1024) + "\tRaw partitioned FAT16 hard disk\n");
    }
}

TEST(DiskfsInterop, EveryChangeLeavesAPartitionFsckAccepts)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    fillHostTree(dir / "host");
    populate(disk, dir / "host");
    writeFile(dir / "long.txt", {1, 2, 3});
    disk.mcopy(dir / "long.txt", "/UTILS/A Long File Name.txt", true);
    disk.mcopy(dir / "long.txt", "/Another Long Name.txt", true);
    // Establishes a clean start, so a later complaint from fsck.fat belongs to the change just
    // made.
    ASSERT_EQ(disk.fsck(), "");
    const std::string img = disk.image.string();

    // The changes build on one another: DEEPER is made inside DOOM, DOOM becomes DOOM2, and DOOM2
    // is deleted with everything in it. Reordering them breaks the paths.
    expectCleanChange(disk, {"mkdir", img, "C:\\", "NEWDIR"});
    expectCleanChange(disk, {"mkdir", img, "C:\\GAMES\\DOOM\\SAVES", "DEEPER"});
    expectCleanChange(disk, {"ren", img, "C:\\GAMES\\DOOM", "DOOM2"});
    // This item and the next one carry long-name entries. If those stayed behind after the rename
    // or the deletion, they would no longer belong to a short entry, and fsck.fat would report
    // them.
    expectCleanChange(disk, {"ren", img, "C:\\UTILS\\ALONGF~1.TXT", "SHORT.TXT"});
    expectCleanChange(disk, {"del", img, "C:\\ANOTHE~1.TXT"});
    // The folder still holds files and two levels of subfolders. Clusters not freed on the way
    // down would show up in fsck.fat as unused but allocated.
    expectCleanChange(disk, {"del", img, "C:\\GAMES\\DOOM2"});
    EXPECT_EQ(disk.mtoolsTree()["C:\\GAMES"], (std::set<std::string>{"EMPTY.DAT\t0", "ONE.BIN\t1"}));

    // An import of names that need aliases, nested folders and a folder that grows
    // past its first cluster (1 KB clusters hold 32 entries).
    fs::path drop = dir / "Drop Folder";
    fs::create_directories(drop / "Level one" / "Level two" / "Level three");
    writeFile(drop / "My Letter.txt", testdisk::pattern(777, 1));
    writeFile(drop / "na\xC3\xAFve.txt", {1});
    writeFile(drop / "a.b.c", testdisk::pattern(2049, 2));
    writeFile(drop / "Level one" / "Level two" / "Level three" / "deep.bin", testdisk::pattern(12'345, 3));
    // The sizes run from 0 to 3,900 bytes in steps of 100, so the files take from no cluster up to
    // four.
    for (int i = 0; i < 40; ++i)
        writeFile(drop / "Level one" / testdisk::numbered("file", i),
                  testdisk::pattern(static_cast<size_t>(i * 100), 4));
    expectCleanChange(disk, {"import", img, "C:\\GAMES", drop.string()});
    Tree tree = disk.mtoolsTree();
    // Spaces are dropped, letters raised and the base cut to eight: "Drop Folder" gives DROPFOLD.
    // The two UTF-8 bytes of one accented letter become a single underscore, and in "a.b.c" just
    // the last dot separates the extension, giving AB.C.
    EXPECT_EQ(tree["C:\\GAMES\\DROPFOLD"],
              (std::set<std::string>{"LEVELONE\t<DIR>", "MYLETTER.TXT\t777", "NA_VE.TXT\t1", "AB.C\t2049"}));
    // Forty files and LEVELTWO. With the two dot entries the folder needs at least 43 slots, so it
    // spans more than one cluster.
    EXPECT_EQ(tree["C:\\GAMES\\DROPFOLD\\LEVELONE"].size(), 41u);
    EXPECT_EQ(disk.mtype("/GAMES/DROPFOLD/LEVELONE/LEVELTWO/LEVELTHR/DEEP.BIN"), testdisk::pattern(12'345, 3));

    // Replace a file and a folder, keep both, skip, make a container.
    writeFile(dir / "README.TXT", {9, 9});
    fs::create_directories(dir / "rep" / "UTILS");
    writeFile(dir / "rep" / "UTILS" / "NEW.COM", {7});
    expectCleanChange(disk, {"import", img, "C:\\", "--policy", "replace", (dir / "README.TXT").string()});
    EXPECT_EQ(disk.mtype("/README.TXT"), (std::vector<uint8_t>{9, 9}));
    expectCleanChange(disk, {"import", img, "C:\\", "--policy", "replace", (dir / "rep" / "UTILS").string(),
                             (dir / "README.TXT").string()});
    // Replacing a folder discards its old contents instead of adding to them: TOOL.COM and
    // SHORT.TXT are gone.
    EXPECT_EQ(disk.mtoolsTree()["C:\\UTILS"], (std::set<std::string>{"NEW.COM\t1"}));
    // README.TXT is already there with the same two bytes and no policy is given. The command has
    // to succeed; what it leaves in the root is checked by fsck.fat and by the equality of the
    // trees.
    expectCleanChange(disk, {"import", img, "C:\\", (dir / "README.TXT").string()});
    // C:\NET does not exist yet. With --make-folder it is created and the loose files land in a
    // container named IMPORT inside it.
    expectCleanChange(
        disk, {"import", img, "C:\\NET", "--make-folder", (dir / "README.TXT").string(), (dir / "long.txt").string()});
    EXPECT_EQ(disk.mtoolsTree()["C:\\NET\\IMPORT"], (std::set<std::string>{"README.TXT\t2", "LONG.TXT\t3"}));
    // The folder "rep" takes the name NET and merges with the existing one: its UTILS joins IMPORT
    // instead of replacing it.
    expectCleanChange(disk, {"import", img, "C:\\", "--folder", "NET", "--policy", "merge", (dir / "rep").string()});
    EXPECT_EQ(disk.mtoolsTree()["C:\\NET"], (std::set<std::string>{"IMPORT\t<DIR>", "UTILS\t<DIR>"}));
    // Reads back what has survived the whole sequence, to catch a change that damaged the data of
    // a file it was not asked to touch.
    expectSameContents(disk, libraryTree(disk), false);
}

TEST(DiskfsInterop, FailedChangesReportTheSentenceAndLeaveTheFile)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    fillHostTree(dir / "host");
    populate(disk, dir / "host");
    const std::string img = disk.image.string();
    const std::vector<uint8_t> before = readFile(disk.image);
    // One refused command with its complete standard error, newline included. The cases share one
    // disk without a reset, which works because each must leave the image as it was. Renaming
    // README.TXT to readme.txt counts as a taken name since DOS names ignore case.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"ren", img, "C:\\README.TXT", "readme.txt"}, "That DOS name already exists.\n"},
        {{"mkdir", img, "C:\\NOPE", "X"}, "The selected DOS folder does not exist.\n"},
        {{"del", img, "C:\\"}, "Select a file or folder, not the C: root.\n"},
        {{"import", img, "C:\\", "--policy", "cancel", (dir / "host" / "README.TXT").string()},
         "Import cancelled. C: is unchanged.\n"},
        {{"import", img, "C:\\Net", (dir / "host" / "README.TXT").string()},
         "The selected DOS folder does not exist.\n"},
        {{"export", img, "C:\\README.TXT", dir.path().string()}, "Export must use a new destination folder.\n"},
        {{"cat", img, "C:\\GAMES"}, "Select a DOS file.\n"},
    };
    for (const Case& c : cases) {
        Outcome run = tool(disk, c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[0];
        EXPECT_EQ(run.err, c.message) << c.arguments[0];
        EXPECT_EQ(readFile(disk.image), before) << c.arguments[0];
    }
    EXPECT_FALSE(fs::exists(disk.image.string() + ".new"));
}

TEST(DiskfsInterop, ExportEqualsMcopy)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    fillHostTree(dir / "host");
    populate(disk, dir / "host");

    fs::create_directory(dir / "theirs");
    DebianDisk::expectOk(
        disk.mtools("mcopy -s -n -i " + disk.drive() + " ::/GAMES " + quote((dir / "theirs").string())), "mcopy -s");
    // The export path names the new folder itself, whereas mcopy puts GAMES inside the existing
    // "theirs". That is why "GAMES" is part of this path. The refused first try must leave nothing
    // behind, or the second would meet an existing destination.
    Outcome run = tool(disk, {"export", disk.image.string(), "C:\\GAMES", (dir / "ours" / "GAMES").string()});
    ASSERT_NE(run.status, 0);  // the parent folder must exist
    fs::create_directory(dir / "ours");
    run = tool(disk, {"export", disk.image.string(), "C:\\GAMES", (dir / "ours" / "GAMES").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hostTree(dir / "ours"), hostTree(dir / "theirs"));

    fs::create_directory(dir / "theirs-root");
    DebianDisk::expectOk(
        disk.mtools("mcopy -s -n -i " + disk.drive() + " ::/ " + quote((dir / "theirs-root").string())),
        "mcopy -s root");
    run = tool(disk, {"export", disk.image.string(), "C:\\", (dir / "ours-root").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hostTree(dir / "ours-root"), hostTree(dir / "theirs-root"));
    // A full round trip back to the source files. It holds because the names made by
    // fillHostTree() are upper-case 8.3 names that need no alias.
    EXPECT_EQ(hostTree(dir / "ours-root"), hostTree(dir / "host"));
}

TEST(DiskfsInterop, ClusterCountBoundariesMatchFsck)
{
    // mkfs.fat with one sector per track makes exact volumes; it will not go below 4,087
    // clusters, so the total-sector field is trimmed for 4,085 and 4,084.
    struct Case {
        uint32_t formatSectors;  // given to mkfs.fat
        uint32_t volumeSectors;  // written into the boot sector
        uint64_t clusters;
        bool accepted;
    } cases[] = {
        {4'152, 4'149, 4'084, false},
        {4'152, 4'150, 4'085, true},
        {66'069, 66'069, 65'524, true},
        {66'069, 66'070, 65'525, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path part = dir / "part.img";
        writeFile(part, {});
        fs::resize_file(part, c.formatSectors * 512ull);
        // One sector per cluster makes a sector count step the cluster count by one. The
        // hidden-sector value 2048 has to agree with the start given to sfdisk and with
        // kPartitionStartSector.
        Outcome mkfs = shell("mkfs.fat -F 16 -s 1 -g 1/1 -h 2048 " + quote(part.string()), dir.path());
        ASSERT_EQ(mkfs.status, 0) << mkfs.err;
        std::vector<uint8_t> partition = readFile(part);
        // Cuts or extends the file to the size the boot sector will claim: 4,152 sectors lose
        // three to become 4,149, and 66,069 gain one zero sector to become 66,070.
        partition.resize(c.volumeSectors * 512ull, 0);
        testdisk::TestDisk bpb;  // for its little-endian helpers
        bpb.image = partition;
        // A FAT volume below 65,536 sectors can hold its total in the 16-bit field. A larger one
        // stores zero there and the total in the 32-bit field, so 66,069 takes the second branch.
        if (c.volumeSectors < 0x10000) {
            bpb.put16(19, static_cast<uint16_t>(c.volumeSectors));
        } else {
            bpb.put16(19, 0);
            bpb.put32(32, c.volumeSectors);
        }
        // Directory entries take 32 bytes, rounded up to whole sectors: 512 entries would be
        // 16,384 bytes or 32 sectors.
        const uint64_t rootSectors = (bpb.get16(17) * 32ull + 511) / 512;
        const uint64_t dataSectors = c.volumeSectors - bpb.get16(14) - 2ull * bpb.get16(22) - rootSectors;
        // Stops the test if mkfs.fat lays the volume out differently, since the case would then
        // miss its boundary. The expected overhead is 65 sectors on the small volumes (4,150 - 65
        // = 4,085) and 545 on the large ones (66,069 - 545 = 65,524).
        ASSERT_EQ(dataSectors, c.clusters);
        writeFile(part, bpb.image);

        fs::path image = dir / "disk.img";
        std::vector<uint8_t> whole(kPartitionStartSector * 512 + bpb.image.size(), 0);
        std::copy(bpb.image.begin(), bpb.image.end(), whole.begin() + kPartitionStartSector * 512);
        writeFile(image, whole);
        Outcome sfdisk = shell("printf 'label: dos\\nstart=2048, size=" + std::to_string(c.volumeSectors) +
                                   ", type=6\\n' | sfdisk -q " + quote(image.string()),
                               dir.path());
        ASSERT_EQ(sfdisk.status, 0) << sfdisk.err;

        Outcome ours = shell(quote(toolPath().string()) + " validate " + quote(image.string()), dir.path());
        EXPECT_EQ(ours.status, c.accepted ? 0 : 1) << c.clusters << " " << ours.err;
        // A refusal must give this exact sentence. For accepted volumes fsck.fat has to agree, and
        // it gets the bare partition file because it expects a volume and not a partitioned disk.
        if (!c.accepted)
            EXPECT_EQ(ours.err, "C: is not a supported FAT16 volume.\n");
        else
            EXPECT_EQ(shell("fsck.fat -n " + quote(part.string()), dir.path()).status, 0) << c.clusters;
    }
}

#endif
