// Start-up pass 3 on fixture disks: supplied packages added, retired and moved files
// deleted only where their content is still the supplied one, emptied folders removed.
#include "media/startup/supplied_software.h"

#include "tests/media/startup/guest_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace guestfixture;
using testdisk::thrown;

// Written in the sorted order of tree(), because the tests compare it row by row. The numbers are
// the byte counts of the fixture's contents: "calc program" has 12 bytes, "edit help" 9.
const std::vector<std::string> kSuppliedTree = {
    "C:\\DEV\\",
    "C:\\DEV\\GWBASIC\\",
    "C:\\DEV\\GWBASIC\\GWBASIC.EXE 2100",
    "C:\\DEV\\GWBASIC\\SAMPLES\\",
    "C:\\DEV\\GWBASIC\\SAMPLES\\HELLO.BAS 18",
    "C:\\GAMES\\",
    "C:\\GAMES\\ROAMER\\",
    "C:\\GAMES\\ROAMER\\LEVELS.DAT 6",
    "C:\\GAMES\\ROAMER\\ROAMER.EXE 1500",
    "C:\\UTILS\\",
    "C:\\UTILS\\CALC.COM 12",
    "C:\\UTILS\\EDITOR\\",
    "C:\\UTILS\\EDITOR\\EDIT.COM 12",
    "C:\\UTILS\\EDITOR\\EDIT.HLP 9",
};

// Sorts again after appending, so callers may give their extra rows in any order.
std::vector<std::string> plus(std::vector<std::string> rows, const std::vector<std::string>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string text(const std::vector<uint8_t>& content)
{
    return std::string(content.begin(), content.end());
}

// Googletest builds a new object for each test, so manifests and disk files set up in one test
// don't reach another. A test first fills the disk and writes its manifests, then takes the image
// and runs the pass on it.
class SuppliedSoftware : public ::testing::Test {
protected:
    // An empty result means that nothing had to change; a bad manifest comes out as an exception.
    std::optional<DiskImage> run(const DiskImage& image) { return syncSuppliedSoftware(image, assets.path()); }

    // Runs the pass twice: the first run must change the image, the second must leave the result
    // alone. A test that uses this therefore also proves that one run does all the work, with
    // nothing put off until the next start.
    DiskImage changedOnce(const DiskImage& image)
    {
        std::optional<DiskImage> result = run(image);
        // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded
        // and the unchanged input is returned to let the test go on.
        EXPECT_TRUE(result);
        if (!result)
            return image;
        EXPECT_FALSE(run(*result)) << "a second start changes nothing";
        return *result;
    }

    void retire(const std::string& lines) const { assets.write("bundled/RETIRED.TXT", lines); }
    void move(const std::string& lines) const { assets.write("bundled/MOVED.TXT", lines); }

    FixtureAssets assets;
    FixtureDisk disk;
};

TEST_F(SuppliedSoftware, FreshDiskGetsEveryPackage)
{
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(tree(result), kSuppliedTree);
    // The listing shows sizes but not contents, so the program's bytes are compared as well.
    EXPECT_EQ(guestText(result, "C:\\GAMES\\ROAMER\\ROAMER.EXE"), text(suppliedGame()));
}

TEST_F(SuppliedSoftware, WindowsLineEndsAndAStrayCrAreRead)
{
    // The empty line and "#x" are skipped. The last line keeps its CR when the text is split and
    // loses it when the package line is parsed. Two packages remain, so neither C:\DEV nor the
    // editor may appear in the result.
    assets.write("bundled/PACKAGES.TXT", "GAMES/ROAMER\r\n\r\n#x\nUTILS/CALC.COM\r");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(tree(result), (std::vector<std::string>{
                                "C:\\GAMES\\", "C:\\GAMES\\ROAMER\\", "C:\\GAMES\\ROAMER\\LEVELS.DAT 6",
                                "C:\\GAMES\\ROAMER\\ROAMER.EXE 1500", "C:\\UTILS\\", "C:\\UTILS\\CALC.COM 12"}));
}

// Packages outside GAMES are merged file by file: the user's EDIT.COM stays and the missing
// EDIT.HLP is added beside it. A game is judged by its program instead: with another ROAMER.EXE in
// place, LEVELS.DAT is not added either.
TEST_F(SuppliedSoftware, EditedUserFilesSurviveMergeAndRetirement)
{
    disk.file("C:\\UTILS\\EDITOR\\EDIT.COM", "my own edit");
    disk.file("C:\\UTILS\\CALC.COM", "my calc");
    disk.file("C:\\GAMES\\ROAMER\\ROAMER.EXE", "another roamer");  // not the supplied game: nothing added
    // The first digest belongs to the supplied editor, not to the user's edit, so that file stays.
    // The second is 60 real digits plus "ABCD", 64 in all, so the line is accepted as valid but
    // matches no file.
    retire(digestOf(bytes("edit program")) + " C:\\UTILS\\EDITOR\\EDIT.COM\n" +
           digestOf(bytes("my calc")).substr(0, 60) + "ABCD C:\\UTILS\\CALC.COM\n");  // upper case never matches
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(guestText(result, "C:\\UTILS\\EDITOR\\EDIT.COM"), "my own edit");
    EXPECT_EQ(guestText(result, "C:\\UTILS\\EDITOR\\EDIT.HLP"), "edit help");
    EXPECT_EQ(guestText(result, "C:\\UTILS\\CALC.COM"), "my calc");
    EXPECT_EQ(guestText(result, "C:\\GAMES\\ROAMER\\ROAMER.EXE"), "another roamer");
    EXPECT_EQ(guestText(result, "C:\\GAMES\\ROAMER\\LEVELS.DAT"), "<absent>");
}

TEST_F(SuppliedSoftware, SuppliedGameGetsItsMissingFiles)
{
    disk.file("C:\\GAMES\\ROAMER\\ROAMER.EXE", suppliedGame());
    disk.file("C:\\GAMES\\ROAMER\\SAVE.DAT", "my save");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(tree(result), plus(kSuppliedTree, {"C:\\GAMES\\ROAMER\\SAVE.DAT 7"}));
}

TEST_F(SuppliedSoftware, RetiredFilesGoWhereTheirDigestMatches)
{
    disk.file("C:\\UTILS\\OLDTOOL.COM", "old tool");  // deleted; C:\UTILS stays
    disk.file("C:\\UTILS\\OLDPKG\\A.COM", "old a");   // deleted with its folder
    disk.file("C:\\UTILS\\KEEPPKG\\A.COM", "old a");  // deleted, folder kept for B.TXT
    disk.file("C:\\UTILS\\KEEPPKG\\B.TXT", "mine");
    disk.file("C:\\NET\\OLDNET\\SUB\\N.EXE", "old net");     // SUB goes, OLDNET keeps SUB until then
    disk.file("C:\\GAMES\\ROAMER\\ROAMER.EXE", "roamer 1");  // emptied game: copied in again whole
    disk.file("C:\\DEV\\TOOL.DAT\\X", "a folder of the retired name stays");
    // The last two lines must do nothing and raise no error: TOOL.DAT is a folder on this disk,
    // and C:\GAMES\NOWHERE doesn't exist.
    retire(digestOf(bytes("old tool")) + " C:\\UTILS\\OLDTOOL.COM\n" + digestOf(bytes("old a")) +
           " C:\\UTILS\\OLDPKG\\A.COM\n" + digestOf(bytes("old a")) + " C:\\UTILS\\KEEPPKG\\A.COM\n" +
           digestOf(bytes("old net")) + " C:\\NET\\OLDNET\\SUB\\N.EXE\n" + digestOf(bytes("roamer 1")) +
           " C:\\GAMES\\ROAMER\\ROAMER.EXE\n" + digestOf(bytes("x")) + " C:\\DEV\\TOOL.DAT\n" + digestOf(bytes("x")) +
           " C:\\GAMES\\NOWHERE\\X.EXE\n");
    DiskImage result = changedOnce(disk.image());
    // OLDNET stays although it is empty once SUB has gone: the folder that held the deleted file
    // is removed, but its parent is not. C:\UTILS\OLDPKG held its file directly and is therefore
    // absent here.
    EXPECT_EQ(tree(result),
              plus(kSuppliedTree, {"C:\\DEV\\TOOL.DAT\\", "C:\\DEV\\TOOL.DAT\\X 34", "C:\\NET\\", "C:\\NET\\OLDNET\\",
                                   "C:\\UTILS\\KEEPPKG\\", "C:\\UTILS\\KEEPPKG\\B.TXT 4"}));
}

// Retirement has to come before the packages are merged. In the other order the old "roamer 1"
// would count as a foreign game and block the copy, then be deleted, and the program would return
// only at the next start, which changedOnce doesn't allow.
TEST_F(SuppliedSoftware, RetiredFileInsideAGameBringsTheSuppliedOneBack)
{
    disk.file("C:\\GAMES\\ROAMER\\ROAMER.EXE", "roamer 1");
    disk.file("C:\\GAMES\\ROAMER\\LEVELS.DAT", "my levels");
    retire(digestOf(bytes("roamer 1")) + " C:\\GAMES\\ROAMER\\ROAMER.EXE\n");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(guestText(result, "C:\\GAMES\\ROAMER\\ROAMER.EXE"), text(suppliedGame()));
    EXPECT_EQ(guestText(result, "C:\\GAMES\\ROAMER\\LEVELS.DAT"), "my levels");
}

// An old file is deleted when its digest matches the manifest and the file at the new path equals
// the supplied one; if either fails, it stays.
TEST_F(SuppliedSoftware, MovedFilesGoOnlyWhenTheNewCopyIsTheSuppliedOne)
{
    const std::string movedLines =
        digestOf(bytes("old basic")) + " C:\\UTILS\\GWBASIC\\GWBASIC.EXE C:\\DEV\\GWBASIC\\GWBASIC.EXE\n" +
        digestOf(bytes("old hello")) + " C:\\UTILS\\GWBASIC\\SUB\\HELLO.BAS C:\\DEV\\GWBASIC\\SAMPLES\\HELLO.BAS\n";
    move(movedLines);
    disk.file("C:\\UTILS\\GWBASIC\\GWBASIC.EXE", "old basic");
    // Its new place, SAMPLES\HELLO.BAS, is not on the disk yet. The same run has to add it from
    // the package before it can give up this old copy.
    disk.file("C:\\UTILS\\GWBASIC\\SUB\\HELLO.BAS", "old hello");
    disk.file("C:\\DEV\\GWBASIC\\GWBASIC.EXE", suppliedBasic());
    DiskImage result = changedOnce(disk.image());
    // C:\UTILS\GWBASIC can go only after SUB has gone, although the manifest names the file in
    // GWBASIC first; removing folders simply in manifest order would leave it behind.
    EXPECT_EQ(tree(result), kSuppliedTree) << "C:\\UTILS\\GWBASIC and its SUB emptied and removed; C:\\UTILS stays";

    // The new path holds the user's own program here. Deleting the old one would leave no supplied
    // or former copy on the disk, so both files stay.
    FixtureDisk edited;
    edited.file("C:\\UTILS\\GWBASIC\\GWBASIC.EXE", "old basic");
    edited.file("C:\\DEV\\GWBASIC\\GWBASIC.EXE", "my basic");
    result = changedOnce(edited.image());
    EXPECT_EQ(guestText(result, "C:\\UTILS\\GWBASIC\\GWBASIC.EXE"), "old basic");
    EXPECT_EQ(guestText(result, "C:\\DEV\\GWBASIC\\GWBASIC.EXE"), "my basic");
}

// The two folders are removed when empty, with no manifest line naming them. DEMOS stays for the
// file in it, and on the second disk a plain file called APPS is not taken for an empty folder.
TEST_F(SuppliedSoftware, EmptyAppsAndDemosFoldersGo)
{
    disk.folder("C:\\APPS");
    disk.file("C:\\DEMOS\\KEEP.TXT", "mine");
    DiskImage result = changedOnce(disk.image());
    EXPECT_EQ(tree(result), plus(kSuppliedTree, {"C:\\DEMOS\\", "C:\\DEMOS\\KEEP.TXT 4"}));

    FixtureDisk files;
    files.file("C:\\APPS", "a file");
    files.folder("C:\\DEMOS");
    result = changedOnce(files.image());
    EXPECT_EQ(tree(result), plus(kSuppliedTree, {"C:\\APPS 6"}));
}

TEST_F(SuppliedSoftware, ManifestFaultsFailWithTheirSentence)
{
    const std::string sha = digestOf(bytes("old tool"));
    disk.file("C:\\UTILS\\OLDTOOL.COM", "old tool");
    // The message must match in full, so each row also fixes which check reports the fault.
    struct Fault {
        const char* manifest;
        std::string content;  // "" removes the file
        const char* message;
    };
    // GAMES/CALC.COM exists among the assets, but as a file, and a game must be a folder, so it
    // counts as missing. The retired manifest ending in " \t" fails because just empty lines are
    // skipped; a line of blanks is parsed and has no digest.
    const Fault faults[] = {
        {"bundled/PACKAGES.TXT", "", "Bundled software manifest is missing."},
        {"bundled/PACKAGES.TXT", "\xEF\xBB\xBFGAMES/ROAMER\r\n", "Invalid bundled software directory."},
        {"bundled/PACKAGES.TXT", "games/ROAMER\r\n", "Invalid bundled software directory."},
        {"bundled/PACKAGES.TXT", "GAMES/roamer\r\n", "Invalid bundled software directory."},
        {"bundled/PACKAGES.TXT", "ROAMER\r\n", "Invalid bundled software package."},
        {"bundled/PACKAGES.TXT", "GAMES/ROAMER\r\nNET/ABSENT\r\n", "Bundled software package is missing."},
        {"bundled/PACKAGES.TXT", "GAMES/CALC.COM\r\n", "Bundled software package is missing."},
        {"bundled/RETIRED.TXT", "\xEF\xBB\xBF" + sha + " C:\\UTILS\\OLDTOOL.COM\n",
         "Invalid retired utility manifest."},
        {"bundled/RETIRED.TXT", sha + " C:\\UTILS\\..\\OLDTOOL.COM\n", "Invalid retired utility manifest."},
        {"bundled/RETIRED.TXT", sha + " C:\\DOS\\OLDTOOL.COM\n", "Invalid retired utility manifest."},
        {"bundled/RETIRED.TXT", sha.substr(1) + " C:\\UTILS\\OLDTOOL.COM\n", "Invalid retired utility manifest."},
        {"bundled/RETIRED.TXT", sha + " C:\\UTILS\\OLDTOOL.COM\n \t\n", "Invalid retired utility manifest."},
        {"bundled/MOVED.TXT", sha + " C:\\UTILS\\OLDTOOL.COM C:\\DEV\\GWBASIC\\X\n",
         "Invalid bundled relocation manifest."},
    };
    const DiskImage before = disk.image();
    for (const Fault& fault : faults) {
        FixtureAssets faulty;
        // Gives the pass real work, as this line matches OLDTOOL.COM on the disk. A row with a
        // fault in another manifest then shows that no deletion reaches the caller's image.
        faulty.write("bundled/RETIRED.TXT", sha + " C:\\UTILS\\OLDTOOL.COM\n");
        faulty.write("bundled/GAMES/CALC.COM", "a file, not a game folder");
        // Faults replace or remove one manifest after the common setup, so a row for RETIRED.TXT
        // overwrites the valid line above.
        if (fault.content.empty())
            faulty.remove(fault.manifest);
        else
            faulty.write(fault.manifest, fault.content);
        EXPECT_EQ(thrown([&] { syncSuppliedSoftware(disk.image(), faulty.path()); }), fault.message) << fault.content;
        EXPECT_EQ(disk.image(), before);
    }
}

// NEW.BAS is on the guest's disk but not among the supplied files, so there is nothing to compare
// it with. The pass stops with an error instead of keeping or deleting OLD.BAS on a guess.
TEST_F(SuppliedSoftware, RelocationWithoutItsSuppliedSourceFails)
{
    move(digestOf(bytes("old")) + " C:\\UTILS\\GWBASIC\\OLD.BAS C:\\DEV\\GWBASIC\\NEW.BAS\n");
    disk.file("C:\\UTILS\\GWBASIC\\OLD.BAS", "old");
    disk.file("C:\\DEV\\GWBASIC\\NEW.BAS", "new");
    EXPECT_EQ(thrown([&] { run(disk.image()); }), "Relocation target is missing.");
}

}  // namespace
