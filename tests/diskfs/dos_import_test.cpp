// Import of Windows files and folders into C:: names, containers, conflict policies,
// limits and the refusal of links.
#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;
using testdisk::TestDisk;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Builds a synthetic C: disk image, imports real host files and folders into it, and compares the
// listings, file bytes, directory entries and failure sentences that come out. Host items are made
// below a temporary directory by the fixture's file() and folder(), then handed to import(), which
// calls importIntoC. A successful import() stores the result in last and puts the new image in
// disk, so consecutive imports in one test build on each other. A test that needs independent
// cases must therefore save disk.image and restore it between runs. names() marks folders with a
// trailing backslash, so a listing also shows which kind of entry was made.
std::vector<std::string> names(const DiskImage& image, const char* folder)
{
    std::vector<std::string> result;
    for (const DosDirEntry& row : listDosFolder(image, folder))
        result.push_back(row.isFolder ? row.name + "\\" : row.name);
    return result;
}

class DosImport : public ::testing::Test {
protected:
    // Attribute 0x08 makes this a volume label: it uses a root slot but never shows up in names(),
    // which is why root listings below hold imported items alone.
    DosImport() { disk.addEntry(0, "MYDISK", 0x08, 0, 0); }

    // Creates missing parent folders first, so a test can name a nested file in one call. The
    // returned host path is what import() takes; the default content is three bytes, enough to
    // need one cluster.
    fs::path file(const std::string& relative, const std::vector<uint8_t>& bytes = {1, 2, 3})
    {
        fs::path path = dir / fs::path(relative);
        fs::create_directories(path.parent_path());
        writeFile(path, bytes);
        return path;
    }

    fs::path folder(const std::string& relative)
    {
        fs::path path = dir / fs::path(relative);
        fs::create_directories(path);
        return path;
    }

    // Runs the import; on success the disk takes the result. "" or the sentence.
    std::string import(const std::vector<fs::path>& paths, ImportRequest request = {})
    {
        // The copy is compared only after a failure. importIntoC throws before either assignment
        // runs, so disk.image and last keep their earlier values; a test must not read last after
        // a refused import as if it described that attempt.
        DiskImage before = disk.image;
        try {
            last = importIntoC(disk.image, paths, request);
            disk.image = last.image;
            return "";
        } catch (const std::runtime_error& error) {
            // Checks on behalf of all tests here that a refused import is all or nothing. Only
            // std::runtime_error is turned into a sentence; another exception type escapes and
            // fails the test.
            EXPECT_EQ(disk.image, before);
            return error.what();
        }
    }

    // KeepBoth is the default policy, so a test that passes only a destination gets aliases on a
    // conflict instead of a refusal.
    static ImportRequest into(const char* destination, ConflictPolicy policy = ConflictPolicy::KeepBoth)
    {
        ImportRequest request;
        request.destination = destination;
        request.policy = policy;
        return request;
    }

    TestDisk disk;
    TempDir dir;
    ImportResult last;
};

}  // namespace

// A missing destination is created only if it is spelled exactly like a standard folder: mixed
// case or a trailing backslash is looked up as an ordinary folder and fails. The root listing at
// the end also shows that the two refused attempts left no GAMES folder behind.
TEST_F(DosImport, StandardFoldersAreCreatedOnlyWhenNamedExactly)
{
    fs::path game = file("game.exe");
    EXPECT_EQ(import({game}, into("C:\\Games")), "The selected DOS folder does not exist.");
    EXPECT_EQ(import({game}, into("C:\\GAMES\\")), "The selected DOS folder does not exist.");
    EXPECT_EQ(import({game}, into("C:\\UTILS")), "");
    EXPECT_EQ(last.dosPath, "C:\\UTILS");
    EXPECT_EQ(last.filesImported, 1u);
    EXPECT_EQ(names(disk.image, "C:\\"), (std::vector<std::string>{"UTILS\\"}));
    EXPECT_EQ(names(disk.image, "C:\\UTILS"), (std::vector<std::string>{"GAME.EXE"}));
    EXPECT_EQ(readDosFile(disk.image, "C:\\UTILS\\GAME.EXE"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(DosImport, AVolumeLabelNamedLikeAStandardFolderBlocksIt)
{
    // The label shares the root's names with files and folders. NET can then be neither found as a
    // folder nor created as one.
    disk.addEntry(0, "NET", 0x08, 0, 0);
    EXPECT_EQ(import({file("a.txt")}, into("C:\\NET")), "The selected DOS folder does not exist.");
}

// With exactly one folder selected, that folder becomes the container below the destination. Its
// DOS name drops the space and is cut to eight characters: Commander Keen gives COMMANDE. The
// request is left at its defaults here, which lead to C:\GAMES.
TEST_F(DosImport, OneDroppedFolderBecomesTheContainer)
{
    file("Commander Keen/KEEN.EXE", testdisk::pattern(2000, 1));
    file("Commander Keen/Levels/level01.ck", {5});
    EXPECT_EQ(import({dir / "Commander Keen"}), "");
    EXPECT_EQ(last.dosPath, "C:\\GAMES\\COMMANDE");
    EXPECT_EQ(last.filesImported, 2u);
    EXPECT_EQ(names(disk.image, "C:\\GAMES\\COMMANDE"), (std::vector<std::string>{"LEVELS\\", "KEEN.EXE"}));
    EXPECT_EQ(readDosFile(disk.image, "C:\\GAMES\\COMMANDE\\KEEN.EXE"), testdisk::pattern(2000, 1));
    EXPECT_EQ(names(disk.image, "C:\\GAMES\\COMMANDE\\LEVELS"), (std::vector<std::string>{"LEVEL01.CK"}));

    // Again: the container never conflicts, it gets an alias.
    EXPECT_EQ(import({dir / "Commander Keen"}, into("C:\\GAMES", ConflictPolicy::Cancel)), "");
    // The alias keeps six characters and adds ~1, COMMAN~1. The Cancel policy would have refused a
    // real conflict, so success proves that none was raised.
    EXPECT_EQ(last.dosPath, "C:\\GAMES\\COMMAN~1");
}

// Two selected folders have no common container, so dosPath reports the destination itself and
// both folders appear directly in it.
TEST_F(DosImport, SeveralFoldersGoStraightIntoTheDestination)
{
    file("one/A.TXT");
    file("two/B.TXT");
    EXPECT_EQ(import({dir / "one", dir / "two"}, into("C:\\")), "");
    EXPECT_EQ(last.dosPath, "C:\\");
    EXPECT_EQ(names(disk.image, "C:\\"), (std::vector<std::string>{"ONE\\", "TWO\\"}));
}

TEST_F(DosImport, MakeFolderCollectsFilesInImport)
{
    std::vector<fs::path> files = {file("a.txt"), file("b.txt"), file("c.txt")};
    ImportRequest request = into("C:\\");
    // makeFolder without a folderName uses the name IMPORT. The second run gets its own IMPORT~1,
    // so its three files meet no existing ones and are all counted again.
    request.makeFolder = true;
    EXPECT_EQ(import(files, request), "");
    EXPECT_EQ(last.dosPath, "C:\\IMPORT");
    EXPECT_EQ(names(disk.image, "C:\\IMPORT"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
    EXPECT_EQ(import(files, request), "");
    EXPECT_EQ(last.dosPath, "C:\\IMPORT~1");
    EXPECT_EQ(last.filesImported, 3u);
}

// The steps run on one disk and depend on their order: what a policy finds is what the steps
// before it left behind.
TEST_F(DosImport, NamedContainerUnderEachPolicy)
{
    uint32_t existing = disk.addFolder(0, "GAMES2");
    disk.addFile(existing, "OLD.TXT", {9});
    disk.addFile(0, "FILE2", {9});
    fs::path a = file("a.txt");
    auto named = [&](const char* name, ConflictPolicy policy) {
        ImportRequest request = into("C:\\", policy);
        request.folderName = name;
        request.makeFolder = true;
        return request;
    };

    // The lower-case name still matches GAMES2. Skipping the container skips what would go into
    // it, so no file is imported and dosPath falls back to the destination.
    EXPECT_EQ(import({a}, named("games2", ConflictPolicy::Skip)), "");
    EXPECT_EQ(last.filesImported, 0u);
    EXPECT_EQ(last.dosPath, "C:\\");
    EXPECT_EQ(names(disk.image, "C:\\GAMES2"), (std::vector<std::string>{"OLD.TXT"}));

    // Merging keeps OLD.TXT and adds A.TXT beside it. FILE2 below is a file, which cannot take in
    // a folder, so the same policy fails there.
    EXPECT_EQ(import({a}, named("GAMES2", ConflictPolicy::Merge)), "");
    EXPECT_EQ(last.dosPath, "C:\\GAMES2");
    EXPECT_EQ(names(disk.image, "C:\\GAMES2"), (std::vector<std::string>{"A.TXT", "OLD.TXT"}));
    EXPECT_EQ(import({a}, named("FILE2", ConflictPolicy::Merge)), "Cannot merge a folder into an existing file.");

    EXPECT_EQ(import({a}, named("GAMES2", ConflictPolicy::KeepBoth)), "");
    EXPECT_EQ(last.dosPath, "C:\\GAMES2~1");

    // Replace drops the old folder with its contents instead of writing into it: both OLD.TXT and
    // the A.TXT merged earlier are gone, and the single A.TXT is the newly imported one.
    EXPECT_EQ(import({a}, named("GAMES2", ConflictPolicy::Replace)), "");
    EXPECT_EQ(last.dosPath, "C:\\GAMES2");
    EXPECT_EQ(names(disk.image, "C:\\GAMES2"), (std::vector<std::string>{"A.TXT"}));

    EXPECT_EQ(import({a}, named("GAMES2", ConflictPolicy::Cancel)), "Import cancelled. C: is unchanged.");
    // Ask with no callback set ends like Cancel as soon as there is a conflict to ask about.
    EXPECT_EQ(import({a}, named("GAMES2", ConflictPolicy::Ask)), "Import cancelled. C: is unchanged.");
    // A folder name given in the request has to be a valid DOS name already. It is refused because
    // of the space, whereas a host name such as Commander Keen is shortened to fit.
    EXPECT_EQ(import({a}, named("BAD NAME", ConflictPolicy::KeepBoth)),
              "Use a DOS 8.3 name without slashes or spaces.");

    std::vector<std::string> asked;
    ImportRequest ask = named("GAMES2", ConflictPolicy::Ask);
    ask.askConflict = [&](const std::string& name) {
        asked.push_back(name);
        return ConflictPolicy::Ask;  // acts like KeepBoth
    };
    EXPECT_EQ(import({a}, ask), "");
    EXPECT_EQ(asked, std::vector<std::string>{"GAMES2"});
    // GAMES2~1 is still there from the KeepBoth step above, so the next free alias is ~2. Removing
    // or moving that step changes this number.
    EXPECT_EQ(last.dosPath, "C:\\GAMES2~2");
}

// One host file meets an existing GAME.EXE under different policies. The contents tell the
// outcomes apart: 3000 bytes of pattern 7 are the old file, 600 bytes of pattern 1 the new one.
// For a file, Merge behaves like Skip and imports nothing.
TEST_F(DosImport, FileConflictPolicies)
{
    uint32_t games = disk.addFolder(0, "GAMES");
    disk.addFile(games, "GAME.EXE", testdisk::pattern(3000, 7));
    fs::path game = file("Game.exe", testdisk::pattern(600, 1));
    struct Case {
        ConflictPolicy policy;
        uint32_t files;
        std::vector<std::string> listing;
        std::vector<uint8_t> gameExe;
    } cases[] = {
        {ConflictPolicy::KeepBoth, 1, {"GAME.EXE", "GAME~1.EXE"}, testdisk::pattern(3000, 7)},
        {ConflictPolicy::Replace, 1, {"GAME.EXE"}, testdisk::pattern(600, 1)},
        {ConflictPolicy::Merge, 0, {"GAME.EXE"}, testdisk::pattern(3000, 7)},
        {ConflictPolicy::Skip, 0, {"GAME.EXE"}, testdisk::pattern(3000, 7)},
    };
    const DiskImage original = disk.image;
    for (const Case& c : cases) {
        // Without this reset a case would see the alias or the replaced file of the case before
        // it.
        disk.image = original;
        EXPECT_EQ(import({game}, into("C:\\GAMES", c.policy)), "");
        EXPECT_EQ(last.filesImported, c.files);
        EXPECT_EQ(names(disk.image, "C:\\GAMES"), c.listing);
        EXPECT_EQ(readDosFile(disk.image, "C:\\GAMES\\GAME.EXE"), c.gameExe);
    }
    // Replace frees the old file's six clusters; the new one needs two of them.
    disk.image = original;
    ASSERT_EQ(import({game}, into("C:\\GAMES", ConflictPolicy::Replace)), "");
    TestDisk after = disk;
    uint32_t used = 0;
    // FAT data clusters are numbered from 2, so the last one is clusterCount + 1. A nonzero table
    // entry means the cluster is in use; clusters leaked by Replace would raise the count above
    // three.
    for (uint32_t c = 2; c < disk.clusterCount + 2; ++c)
        used += after.fat(c) != 0;
    EXPECT_EQ(used, 1u + 2u);  // GAMES and the new GAME.EXE
    disk.image = original;
    EXPECT_EQ(import({game}, into("C:\\GAMES", ConflictPolicy::Cancel)), "Import cancelled. C: is unchanged.");
}

// On C:, DATA is a file and TOOLS a folder, while both are folders on the host. Passing the two
// together keeps either from becoming the container, so that both really conflict.
TEST_F(DosImport, FolderConflictPolicies)
{
    uint32_t games = disk.addFolder(0, "GAMES");
    disk.addFile(games, "DATA", {1});
    uint32_t tools = disk.addFolder(games, "TOOLS");
    disk.addFile(tools, "OLD.COM", {1});
    file("drop/DATA/x.dat");
    file("drop/tools/new.com");
    file("drop/tools/OLD.COM", {2, 2});
    std::vector<fs::path> two = {dir / "drop" / "DATA", dir / "drop" / "tools"};
    const DiskImage original = disk.image;

    EXPECT_EQ(import(two, into("C:\\GAMES", ConflictPolicy::Merge)), "A folder conflicts with a file.");

    EXPECT_EQ(import({dir / "drop" / "tools"}, into("C:\\GAMES", ConflictPolicy::Merge)), "");
    // A single folder is the container: no conflict, an alias.
    EXPECT_EQ(names(disk.image, "C:\\GAMES"), (std::vector<std::string>{"TOOLS\\", "TOOLS~1\\", "DATA"}));

    disk.image = original;
    // Skip applies to the folder as a whole: new.com is left out too, although nothing on C: has
    // its name.
    EXPECT_EQ(import({dir / "drop" / "tools", dir / "drop" / "DATA"}, into("C:\\GAMES", ConflictPolicy::Skip)), "");
    EXPECT_EQ(last.filesImported, 0u);

    disk.image = original;
    // Replace works across kinds, so the file DATA gives way to a folder. TOOLS is rebuilt from
    // the host, which the two-byte OLD.COM shows.
    EXPECT_EQ(import(two, into("C:\\GAMES", ConflictPolicy::Replace)), "");
    EXPECT_EQ(names(disk.image, "C:\\GAMES"), (std::vector<std::string>{"DATA\\", "TOOLS\\"}));
    EXPECT_EQ(names(disk.image, "C:\\GAMES\\TOOLS"), (std::vector<std::string>{"NEW.COM", "OLD.COM"}));
    EXPECT_EQ(readDosFile(disk.image, "C:\\GAMES\\TOOLS\\OLD.COM"), (std::vector<uint8_t>{2, 2}));

    // Merge: folders merge, existing files inside stay.
    disk.image = original;
    ImportRequest merge = into("C:\\GAMES", ConflictPolicy::Merge);
    // The same folder is given twice. The first one merges into TOOLS; the second meets a folder
    // this import has already used and gets the alias TOOLS~1 instead of merging again.
    EXPECT_EQ(import({dir / "drop" / "tools", dir / "drop" / "tools"}, merge), "");
    EXPECT_EQ(names(disk.image, "C:\\GAMES"), (std::vector<std::string>{"TOOLS\\", "TOOLS~1\\", "DATA"}));
    EXPECT_EQ(names(disk.image, "C:\\GAMES\\TOOLS"), (std::vector<std::string>{"NEW.COM", "OLD.COM"}));
    EXPECT_EQ(readDosFile(disk.image, "C:\\GAMES\\TOOLS\\OLD.COM"), (std::vector<uint8_t>{1}));

    disk.image = original;
    EXPECT_EQ(import(two, into("C:\\GAMES", ConflictPolicy::KeepBoth)), "");
    EXPECT_EQ(names(disk.image, "C:\\GAMES"), (std::vector<std::string>{"DATA~1\\", "TOOLS\\", "TOOLS~1\\", "DATA"}));
}

TEST_F(DosImport, AskGetsTheWindowsNameOncePerConflict)
{
    uint32_t games = disk.addFolder(0, "GAMES");
    disk.addFile(games, "GAME.EXE", {1});
    disk.addFile(games, "README.TXT", {1});
    std::vector<fs::path> items = {file("a/Game.exe"), file("b/GAME.EXE"), file("readme.txt"), file("My Letter.txt")};
    std::vector<std::string> asked;
    ImportRequest request = into("C:\\GAMES", ConflictPolicy::Ask);
    // The answer depends on the exact host spelling: Game.exe is replaced, and other names are
    // skipped. A callback handed the DOS name GAME.EXE would skip the first file and change the
    // result.
    request.askConflict = [&](const std::string& name) {
        asked.push_back(name);
        return name == "Game.exe" ? ConflictPolicy::Replace : ConflictPolicy::Skip;
    };
    EXPECT_EQ(import(items, request), "");
    // The second GAME.EXE meets the entry this import just wrote: no question, an alias.
    EXPECT_EQ(asked, (std::vector<std::string>{"Game.exe", "readme.txt"}));
    EXPECT_EQ(names(disk.image, "C:\\GAMES"),
              (std::vector<std::string>{"GAME.EXE", "GAME~1.EXE", "MYLETTER.TXT", "README.TXT"}));
    // The replaced Game.exe, the aliased GAME.EXE and the letter count; the skipped readme.txt
    // does not.
    EXPECT_EQ(last.filesImported, 3u);

    // Ask without a callback only fails once a conflict arises.
    EXPECT_EQ(import({file("fresh.txt")}, into("C:\\GAMES", ConflictPolicy::Ask)), "");
    EXPECT_EQ(import({file("fresh.txt")}, into("C:\\GAMES", ConflictPolicy::Ask)),
              "Import cancelled. C: is unchanged.");
    request.askConflict = [](const std::string&) { return ConflictPolicy::Cancel; };
    EXPECT_EQ(import({file("fresh.txt")}, request), "Import cancelled. C: is unchanged.");
}

// The space makes the host name invalid in DOS, so the name on C: is derived and a clash just
// moves on to the next alias. Even Cancel does not stop the import.
TEST_F(DosImport, InvalidWindowsNamesNeverConflict)
{
    uint32_t games = disk.addFolder(0, "GAMES");
    disk.addFile(games, "MYLETTER.TXT", {1});
    EXPECT_EQ(import({file("My Letter.txt")}, into("C:\\GAMES", ConflictPolicy::Cancel)), "");
    EXPECT_EQ(names(disk.image, "C:\\GAMES"), (std::vector<std::string>{"MYLETTER.TXT", "MYLETT~1.TXT"}));
}

TEST_F(DosImport, EmptyFilesTakeNoCluster)
{
    EXPECT_EQ(import({file("empty.dat", {})}, into("C:\\")), "");
    uint64_t entry = disk.entryOffset(0, "EMPTY.DAT");
    // Stops here if the entry was not found, since the checks below would otherwise read from the
    // start of the image.
    ASSERT_NE(entry, 0u);
    // In a FAT directory entry, byte 26 holds the first cluster, byte 28 the size and byte 11 the
    // attributes. An empty file must have first cluster 0, and 0x20 is the archive attribute of an
    // ordinary file.
    EXPECT_EQ(disk.get16(entry + 26), 0);
    EXPECT_EQ(disk.get32(entry + 28), 0u);
    EXPECT_EQ(disk.image[entry + 11], 0x20);
}

TEST_F(DosImport, DepthLimitSitsOneLevelDeeperForASingleFolder)
{
    // Builds top and d1 to d15 below it. The short names keep the path within the DOS path limit
    // tested further down, so that only the number of levels decides.
    std::string sixteen = "top";
    for (int level = 1; level < 16; ++level)
        sixteen += testdisk::numbered("/d", level);
    // top is depth 0; the file 16 levels below it is at depth 16.
    file(sixteen + "/ok.txt");
    folder("other");
    EXPECT_EQ(import({dir / "top", dir / "other"}, into("C:\\")), "");
    // The folder d16 is at depth 16 and the file in it at depth 17, one too many while top counts
    // as depth 0. With top as the container, d1 is at depth 0 and deep.txt at 16, which is just
    // allowed.
    file(sixteen + "/d16/deep.txt");
    EXPECT_EQ(import({dir / "top", dir / "other"}, into("C:\\")),
              "Import is limited to 4,096 entries and 16 folder levels.");
    // As the single dropped folder, top is the container and its children start at depth 0.
    EXPECT_EQ(import({dir / "top"}, into("C:\\")), "");
    EXPECT_EQ(last.filesImported, 2u);
}

// DOS enters a folder whose path after C: has up to 64 characters; an import that
// would make or fill a deeper one is refused whole.
TEST_F(DosImport, FoldersBeyondTheDosPathLimitAreRefused)
{
    const std::string base = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF";  // 54 after C:
    // A backslash and L64AAAA.X add 10 characters to the 54, exactly 64. L65AAAA.XY below is one
    // character longer and makes 65.
    file(base + "/L64AAAA.X/IN.TXT", {6, 4});
    EXPECT_EQ(import({dir / "AAAAAAAA"}, into("C:\\")), "");
    EXPECT_EQ(
        readDosFile(disk.image, "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\L64AAAA.X\\IN.TXT"),
        (std::vector<uint8_t>{6, 4}));
    // The folder dropped again still holds the acceptable L64AAAA.X, but one folder beyond the
    // limit refuses the whole import. The alias AAAAAA~1 in the sentence is also eight characters
    // long, so the count is not affected.
    file(base + "/L65AAAA.XY/IN.TXT");
    EXPECT_EQ(
        import({dir / "AAAAAAAA"}, into("C:\\")),
        "C:\\AAAAAA~1\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\L65AAAA.XY is too deep for DOS: a folder "
        "path may have at most 64 characters after C:. Nothing was imported.");

    // Sixteen levels of seven-letter names: the ninth passes the limit.
    std::string sixteen = "LEVEL01";
    // A backslash and a seven-letter name take 8 characters: eight levels make 64 and the ninth
    // 72, and the sentence names that ninth folder. DEEP.TXT is at depth 16, so the level limit is
    // not what refuses this import.
    for (int level = 2; level <= 16; ++level)
        sixteen += (level < 10 ? "/LEVEL0" : "/LEVEL") + std::to_string(level);
    file(sixteen + "/DEEP.TXT");
    folder("other");
    EXPECT_EQ(
        import({dir / "LEVEL01", dir / "other"}, into("C:\\")),
        "C:\\LEVEL01\\LEVEL02\\LEVEL03\\LEVEL04\\LEVEL05\\LEVEL06\\LEVEL07\\LEVEL08\\LEVEL09 is too deep for DOS: "
        "a folder path may have at most 64 characters after C:. Nothing was imported.");

    // A destination or merged folder that is already too deep takes nothing.
    uint32_t parent = 0;
    // The nine levels are written straight to the disk because an import would refuse to create
    // them.
    for (int level = 1; level <= 9; ++level)
        parent = disk.addFolder(parent, "LEVEL0" + std::to_string(level));
    const char* deepest = "C:\\LEVEL01\\LEVEL02\\LEVEL03\\LEVEL04\\LEVEL05\\LEVEL06\\LEVEL07\\LEVEL08\\LEVEL09";
    const std::string refused = std::string(deepest) +
                                " is too deep for DOS: a folder path may have at most 64 characters after C:. "
                                "Nothing was imported.";
    EXPECT_EQ(import({file("a.txt")}, into(deepest)), refused);
    EXPECT_EQ(import({dir / "LEVEL01", dir / "other"}, into("C:\\", ConflictPolicy::Merge)), refused);
    // Eight levels are exactly 64 characters and still accepted. The destination may also use
    // forward slashes and lower case.
    EXPECT_EQ(import({file("b.txt")}, into("C:/level01/level02/level03/level04/level05/level06/level07/level08")), "");
}

TEST_F(DosImport, ItemCountLimit)
{
    std::vector<fs::path> files;
    // Empty files take no data clusters, so the number of entries is what this test exercises and
    // not the free space.
    for (int i = 0; i < 4096; ++i)
        files.push_back(file(testdisk::numbered("many/F", i) + ".TXT", {}));
    EXPECT_EQ(import({dir / "many"}, into("C:\\GAMES")), "");  // the dropped folder itself does not count
    EXPECT_EQ(last.filesImported, 4096u);
    files.push_back(file("extra.txt", {}));
    // Selected one by one, the files all count: 4096 and the extra one make 4097.
    EXPECT_EQ(import(files, into("C:\\GAMES")), "Import is limited to 4,096 entries and 16 folder levels.");
}

TEST_F(DosImport, FilesChangingDuringTheImportAreRefused)
{
    // The conflict question comes between the size read and the copy.
    uint32_t games = disk.addFolder(0, "GAMES");
    disk.addFile(games, "GAME.EXE", {1});
    fs::path game = file("GAME.EXE", testdisk::pattern(1000, 1));
    ImportRequest request = into("C:\\GAMES", ConflictPolicy::Ask);
    std::vector<uint8_t> replacement;
    // Captures replacement by reference, so the value set just before an import is what gets
    // written in the middle of it. One byte more and one byte less than the 1000 read at first end
    // in different sentences.
    request.askConflict = [&](const std::string&) {
        writeFile(game, replacement);
        return ConflictPolicy::KeepBoth;
    };
    replacement = testdisk::pattern(1001, 1);
    EXPECT_EQ(import({game}, request), "A selected file changed during import.");
    // Puts back the 1000 bytes, as the first attempt left 1001 in the host file and the next
    // import would start from that size.
    writeFile(game, testdisk::pattern(1000, 1));
    replacement = testdisk::pattern(999, 1);
    EXPECT_EQ(import({game}, request), "A selected file changed or could not be fully read.");
}

TEST_F(DosImport, SizeAndSpaceLimits)
{
    fs::path big = file("big.bin", {});
    // Sets the length without writing that many bytes from the test. One byte above the image size
    // fails the plain size check; exactly the image size passes it but cannot fit, since the
    // tables and the root take part of the image.
    fs::resize_file(big, disk.image.size() + 1);
    EXPECT_EQ(import({big}, into("C:\\")), "A selected file is larger than C:.");
    fs::resize_file(big, disk.image.size());
    EXPECT_EQ(import({big}, into("C:\\")), "C: does not have enough free space. Nothing was imported.");
}

TEST_F(DosImport, AFullRootFailsWithoutKeepingTheFirstFile)
{
    testdisk::Layout tiny;
    tiny.rootEntries = 16;
    // Replaces the fixture's disk, label included, so that 15 entries leave exactly one of the 16
    // root slots. The first file takes it and the second fails; the single import afterwards
    // succeeds only because that slot was not kept.
    disk = TestDisk(tiny);
    for (int i = 0; i < 15; ++i)
        disk.addEntry(0, testdisk::numbered("F", i), 0x20, 0, 0);
    EXPECT_EQ(import({file("one.txt"), file("two.txt")}, into("C:\\")), "The C: root directory is full.");
    EXPECT_EQ(import({file("one.txt")}, into("C:\\")), "");
}

TEST_F(DosImport, RequestsThatCannotStart)
{
    EXPECT_EQ(import({}, into("C:\\")), "No files were selected.");
    EXPECT_EQ(import({dir / "missing.txt"}, into("C:\\")),
              "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.");
    // Flips one bit in the first allocation table only, so it no longer equals the second. This
    // has to come last, because the disk stays damaged.
    disk.image[disk.fatOffset + 10] ^= 1;
    EXPECT_EQ(import({file("a.txt")}, into("C:\\")),
              "The two C: allocation tables disagree. Restore a valid backup first.");
}

#ifndef _WIN32
// Wine reports a symbolic link to a file as no reparse point, so links are tested natively.
TEST_F(DosImport, LinksAndSpecialFilesAreRefused)
{
    fs::path target = file("real/a.txt");
    fs::create_symlink(target, dir / "link.txt");
    fs::create_directory_symlink(dir / "real", dir / "linkdir");
    EXPECT_EQ(import({dir / "link.txt"}, into("C:\\")),
              "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.");
    // One link among the selected items refuses the import, though b.txt alone would be fine.
    EXPECT_EQ(import({file("b.txt"), dir / "linkdir"}, into("C:\\")),
              "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.");
    // A link as the only selected item, pointing to a folder, gets a sentence of its own.
    EXPECT_EQ(import({dir / "linkdir"}, into("C:\\")), "Select a local folder, not a link or cloud placeholder.");
    // Links are also looked for inside a selected folder, not just among the items chosen
    // directly.
    fs::create_symlink(target, dir / "real" / "inner.txt");
    EXPECT_EQ(import({dir / "real"}, into("C:\\")),
              "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.");
}

TEST_F(DosImport, ASizeThatLiesIsCaught)
{
    // Kernel files report size 0 and then deliver bytes.
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc";
    // The file seems to grow from 0 bytes while it is copied, so it ends in the same refusal as a
    // file that got longer.
    EXPECT_EQ(import({"/proc/self/status"}, into("C:\\")), "A selected file changed during import.");
}
#endif
