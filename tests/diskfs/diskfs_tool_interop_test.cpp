// The diskfs program against a hostile host: links and files where its temporary
// would go, read-only and linked images, several programs changing one image at
// once, a full output device, names that are not UTF-8, links named through "." and
// "..", and stale entries after a folder's end. Images come from Debian's tools.
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(DiskfsTool, HostileCasesRunOnLinuxOnly)
{
    GTEST_SKIP() << "the fixtures need symbolic links, /dev/full and Debian's FAT tools";
}

#else

#include "tests/diskfs/debian_disk.h"

#include <sys/stat.h>

#include <set>

namespace {

using namespace testdisk;

// These are the complete standard error of a refused run, newline included, so additional output
// fails the comparison as well.
constexpr const char* kReadOnly = "The image is read-only. Make it writable to change it.\n";
constexpr const char* kNameTaken = "That DOS name already exists.\n";

// Lists one level of a folder. Links appear under their own names, so a stray link is noticed as
// well as a stray file.
std::set<std::string> folderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

// The rows come from mtools and not from the diskfs program, so the program's changes are judged
// by an independent reader.
std::set<std::string> rootNames(const DebianDisk& disk)
{
    return disk.mtoolsTree()["C:\\"];
}

uint32_t permissions(const fs::path& path)
{
    // stat follows links, so a linked path reports its target's mode. The structure starts zeroed,
    // which makes a failed call return 0 after the failure is recorded. The mask drops the file
    // type bits.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string text(const std::vector<unsigned char>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(DiskfsTool, ChangesWriteOnlyTheImageAndKeepItsMode)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    const std::string img = disk.image.string();
    writeFile(dir / "victim.txt", {'v'});
    ::chmod(img.c_str(), 0640);

    // What an earlier program wrote beside the image: a link, then a user's own file.
    fs::create_symlink(dir / "victim.txt", img + ".new");
    Outcome run = tool(disk, {"mkdir", img, "C:\\", "ONE"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A program that wrote its temporary through the link would have overwritten this file.
    EXPECT_EQ(text(readFile(dir / "victim.txt")), "v");
    EXPECT_TRUE(fs::is_symlink(img + ".new"));
    fs::remove(img + ".new");
    writeFile(img + ".new", {'u'});
    run = tool(disk, {"mkdir", img, "C:\\", "TWO"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text(readFile(img + ".new")), "u");

    EXPECT_EQ(rootNames(disk), (std::set<std::string>{"ONE\t<DIR>", "TWO\t<DIR>"}));
    // 0640 differs from the usual mode of a new file, so an image replaced by a freshly created
    // one without its mode copied would show here.
    EXPECT_EQ(permissions(disk.image), 0640u);
    // The whole folder is compared, so a leftover under an unexpected name is found too.
    EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"disk.img", "disk.img.new", "victim.txt", "stderr.txt"}))
        << "no temporary file is left";
    EXPECT_EQ(disk.fsck(), "");
}

TEST(DiskfsTool, ReadOnlyImageIsRefusedAndLinkedImageChangesItsTarget)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    const std::string img = disk.image.string();
    const std::vector<unsigned char> before = readFile(disk.image);

    ::chmod(img.c_str(), 0444);
    // The item to delete does not exist, yet the expected sentence is the read-only one: the
    // refusal has to come before the lookup of DOS paths.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"mkdir", img, "C:\\", "NEW"},
                                                      {"del", img, "C:\\NOPE"},
                                                      {"import", img, "C:\\", (dir / "stderr.txt").string()}}) {
        Outcome run = tool(disk, arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_EQ(run.err, kReadOnly) << arguments[0];
    }
    EXPECT_EQ(readFile(disk.image), before);
    EXPECT_EQ(permissions(disk.image), 0444u);
    ::chmod(img.c_str(), 0644);

    // A link in another folder, relative, through a linked folder.
    fs::create_directories(dir / "links");
    fs::create_directory_symlink("..", dir / "links" / "up");
    // The link resolves in two steps: links/c.img leads to links/up/disk.img, and links/up leads
    // to "..", the folder of the image. A program that resolved the text against its own working
    // folder would miss it.
    fs::create_symlink("up/disk.img", dir / "links" / "c.img");
    Outcome run = tool(disk, {"mkdir", (dir / "links" / "c.img").string(), "C:\\", "VIALINK"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The link must still be a link: renaming a new file over the path as given would have
    // replaced it and left the real image unchanged. The folder lists below show that nothing
    // remains beside the link or beside its target.
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "c.img"));
    EXPECT_EQ(rootNames(disk), (std::set<std::string>{"VIALINK\t<DIR>"}));
    EXPECT_EQ(folderNames(dir / "links"), (std::set<std::string>{"c.img", "up"}));
    EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"disk.img", "links", "stderr.txt"}));
}

// Three programs started together on one image: each exit status must agree with
// what the image holds at the end.
TEST(DiskfsTool, ConcurrentChangesReportTheTruth)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    const std::string img = disk.image.string();
    const std::string program = quote(toolPath().string());
    // Starts one background subshell per name and waits for them together. Each writes its exit
    // status and errors to its own numbered files, because a plain "wait" returns 0 whatever the
    // programs returned. The names go into the command unquoted, so they must be plain words; the
    // files are overwritten by the next call.
    auto together = [&](const std::vector<std::string>& names) {
        std::string command;
        for (size_t i = 0; i < names.size(); ++i) {
            std::string n = std::to_string(i);
            command += "(" + program + " mkdir " + quote(img) + " 'C:\\' " + names[i] + " 2>" +
                       quote((dir / ("err" + n)).string()) + "; echo $? >" + quote((dir / ("status" + n)).string()) +
                       ") & ";
        }
        ASSERT_EQ(disk.sh(command + "wait").status, 0);
    };
    auto status = [&](size_t i) { return std::stoi(text(readFile(dir / ("status" + std::to_string(i))))); };
    auto errors = [&](size_t i) { return text(readFile(dir / ("err" + std::to_string(i)))); };

    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> distinct;
        for (int i = 0; i < 3; ++i)
            distinct.push_back("D" + std::to_string(round) + std::to_string(i));
        // Different names do not conflict, so all three programs must succeed. If two read the
        // same image and the later write dropped the earlier one, a program would report 0 while
        // its folder is missing.
        together(distinct);
        std::set<std::string> root = rootNames(disk);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(status(i), 0) << distinct[i] << ": " << errors(i);
            EXPECT_EQ(root.count(distinct[i] + "\t<DIR>"), 1u) << distinct[i] << " was reported made";
        }

        std::string same = "S" + std::to_string(round);
        // With one name for three programs exactly one may win. The losers have to see the
        // winner's folder and report the name as taken, not some locking or writing error.
        together({same, same, same});
        int made = 0;
        for (size_t i = 0; i < 3; ++i) {
            if (status(i) == 0)
                ++made;
            else
                EXPECT_EQ(errors(i), kNameTaken);
        }
        EXPECT_EQ(made, 1) << same;
        EXPECT_EQ(rootNames(disk).count(same + "\t<DIR>"), 1u);
    }
    // Four rounds leave three distinct folders and one contested folder each: 4 * (3 + 1) = 16.
    EXPECT_EQ(rootNames(disk).size(), 16u);
    EXPECT_EQ(disk.fsck(), "");
}

TEST(DiskfsTool, OutputThatCannotBeWrittenFails)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    writeFile(dir / "HELLO.TXT", std::vector<unsigned char>(5000, 'h'));
    disk.mcopy(dir / "HELLO.TXT", "/HELLO.TXT");
    const std::string img = quote(disk.image.string());
    const std::string program = quote(toolPath().string());
    for (const std::string& arguments :
         {"ls " + img + " 'C:\\'", "cat " + img + " 'C:\\HELLO.TXT'", "validate " + img, "classify " + img}) {
        // The run to /dev/null shows that the command itself works, so the failure that follows is
        // due to the output alone.
        EXPECT_EQ(disk.sh(program + " " + arguments + " >/dev/null").status, 0) << arguments;
        // Writes to /dev/full fail with "no space left". Short output can sit in a buffer until it
        // is flushed, so the program must settle its exit status after the final flush.
        Outcome full = disk.sh(program + " " + arguments + " >/dev/full");
        EXPECT_EQ(full.status, 1) << arguments;
        EXPECT_EQ(full.err, "Could not write the output.\n") << arguments;
    }
}

TEST(DiskfsTool, HostNamesThatAreNotUtf8)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    const std::string img = disk.image.string();
    // The byte E9 followed by a dot is not valid UTF-8. The import still has to open the file by
    // its exact bytes and turn the odd byte into one underscore.
    const fs::path latin1 = dir / "caf\xE9.txt";
    writeFile(latin1, {'c', 'a', 'f', 'e'});
    Outcome run = tool(disk, {"import", img, "C:\\", latin1.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rootNames(disk), (std::set<std::string>{"CAF_.TXT\t4"}));

    // FF cannot occur in UTF-8 text, so a conversion of the destination name on the way would fail
    // or create a different file.
    const fs::path out = dir / "out\xFF.txt";
    run = tool(disk, {"export", img, "C:\\CAF_.TXT", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text(readFile(out)), "cafe");
}

TEST(DiskfsTool, ImportRefusesALinkNamedThroughDotOrDotDot)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    const std::string img = disk.image.string();
    fs::create_directories(dir / "real" / "sub");
    writeFile(dir / "real" / "FILE.TXT", {1});
    fs::create_directory_symlink(dir / "real", dir / "linkdir");
    const std::vector<unsigned char> before = readFile(disk.image);

    const std::string link = (dir / "linkdir").string();
    // With a trailing slash or dot the system follows the link and reports a real folder, so
    // looking at the path as typed is not enough. "sub/.." leads back to the linked folder by a
    // detour.
    for (const std::string& path : {link, link + "/", link + "/.", link + "/./", link + "/sub/..", link + "/sub/../"}) {
        Outcome run = tool(disk, {"import", img, "C:\\", path});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.err, "Select a local folder, not a link or cloud placeholder.\n") << path;
        // The link together with a good file gives a different sentence than the link alone. The
        // good file must not be imported either, as the unchanged image shows after the loop.
        run = tool(disk, {"import", img, "C:\\", path, (dir / "real" / "FILE.TXT").string()});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.err, "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.\n")
            << path;
    }
    EXPECT_EQ(readFile(disk.image), before);

    // The real folder named the same ways is imported under its own name.
    Outcome run = tool(disk, {"import", img, "C:\\", (dir / "real" / "sub" / "..").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rootNames(disk), (std::set<std::string>{"REAL\t<DIR>"}));
}

// A folder whose end mark is followed by entries that still look live (left by
// software that shortened it): a new item taking a slot must not leave a second
// entry of its name for tools that read past the end.
TEST(DiskfsTool, StaleEntriesAfterTheEndNeverDuplicateANewName)
{
    TempDir dir;
    DebianDisk disk(dir, 8);
    writeFile(dir / "empty", {});
    for (const char* name : {"/A.TXT", "/B.TXT", "/C.TXT", "/X.TXT", "/Y.TXT"})
        disk.mcopy(dir / "empty", name);
    ASSERT_NO_FATAL_FAILURE(DebianDisk::expectOk(disk.mtools("mdel -i " + disk.drive() + " ::/A.TXT"), "mdel"));

    // Root entries: the volume label, A (deleted), B, C, X, Y; B becomes the end.
    std::vector<unsigned char> bytes = readFile(disk.image);
    const uint64_t boot = kPartitionStartSector * 512;
    // Reads a 16-bit little-endian field of the boot sector.
    auto word = [&](uint64_t at) { return static_cast<uint64_t>(bytes[boot + at] | bytes[boot + at + 1] << 8); };
    // The root directory follows the reserved sectors and the allocation tables: sector size times
    // (reserved sectors + number of tables * sectors per table).
    const uint64_t root = boot + word(11) * (word(14) + bytes[boot + 16] * word(22));
    // B is the third entry of 32 bytes, so its padded 11-character name starts 64 bytes into the
    // root. A different layout stops the test before the wrong byte is overwritten.
    ASSERT_EQ(
        text({bytes.begin() + static_cast<long>(root + 2 * 32), bytes.begin() + static_cast<long>(root + 2 * 32 + 11)}),
        "B       TXT");
    // A first byte of zero ends a FAT directory. C, X and Y stay behind it with their bytes
    // intact, which is why the listing below is empty.
    bytes[root + 2 * 32] = 0;
    writeFile(disk.image, bytes);
    const std::string img = disk.image.string();
    ASSERT_EQ(tool(disk, {"ls", img, "C:\\"}).out, "");

    for (const char* name : {"X.TXT", "Y.TXT"}) {  // the first takes the deleted slot, the second the end
        Outcome run = tool(disk, {"mkdir", img, "C:\\", name});
        ASSERT_EQ(run.status, 0) << run.err;
        // X takes A's deleted slot and leaves the end mark alone. Y then overwrites the end mark,
        // so the slot after it must become the new end; otherwise the old C, X and Y would come
        // back to life and duplicate both names.
        EXPECT_EQ(disk.fsck(), "") << name;
    }
    EXPECT_EQ(rootNames(disk), (std::set<std::string>{"X.TXT\t<DIR>", "Y.TXT\t<DIR>"}));
}

#endif
