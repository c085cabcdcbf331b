// The ZIP import program's commands over archives built here: what it lists and
// extracts, and every hostile or damaged archive it must refuse without leaving files.
#include "tools/zipimport/zip_import_command.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/test_zip_builder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testzip::Entry;

namespace {

// What one run of the command left behind. The -1 is neither of the failure codes these tests
// expect, 1 and 2.
struct Outcome {
    int exitCode = -1;
    std::string errorText;
    std::string listing;
};

// A file that does not exist reads as an empty string, so a run without an error file gives an
// empty errorText. Where absence itself matters, the tests ask fs::exists.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The framework makes a new fixture for each test, so each one starts with its own folder and with
// sequence_ at 0.
class ZipImportCommand : public ::testing::Test {
protected:
    // Writes the archive to in.zip, replacing that of the run before, and calls the command in
    // this process. The archive must therefore not be expected to survive a second run.
    Outcome run(const char* command, const std::vector<uint8_t>& archive, const fs::path& output)
    {
        testsupport::writeFile(dir_ / "in.zip", archive);
        Outcome outcome;
        outcome.exitCode = zipimport::runZipImportCommand({command, dir_ / "in.zip", output});
        fs::path errorPath = output;
        // The suffix is added to the whole name and replaces no extension: "zip-1.img" gives
        // "zip-1.img.error.txt".
        errorPath += ".error.txt";
        outcome.errorText = readText(errorPath);
        // Only inspect writes a text file to output; for extract the same path is a folder.
        if (std::string(command) == "inspect")
            outcome.listing = readText(output);
        return outcome;
    }
    // Both commands refuse the archive with the message; nothing is left behind.
    void expectRefused(const std::vector<uint8_t>& archive, const std::string& message, const std::string& what)
    {
        // A new number for each call keeps the runs apart: the first uses "zip-1" and "preview-1",
        // the next "zip-2" and "preview-2". Extraction refuses a folder that exists, and an error
        // file from an earlier case could otherwise be taken for this one's.
        fs::path folder = dir_ / ("zip-" + std::to_string(++sequence_));
        Outcome extract = run("extract", archive, folder);
        EXPECT_EQ(extract.exitCode, 2) << what;
        EXPECT_EQ(extract.errorText, message) << what;
        // The folder must be gone even when the refusal comes only while contents are being
        // unpacked, after an earlier entry was good.
        EXPECT_FALSE(fs::exists(folder)) << what;
        fs::path listing = dir_ / ("preview-" + std::to_string(sequence_));
        Outcome inspect = run("inspect", archive, listing);
        EXPECT_EQ(inspect.exitCode, 2) << what;
        EXPECT_EQ(inspect.errorText, message) << what;
        EXPECT_FALSE(fs::exists(listing)) << what;
    }

    testsupport::TempDir dir_;
    int sequence_ = 0;
};

// An ordinary entry whose CRC and sizes build() derives from data. Tests then change single
// fields, so that each archive has just the one fault it is about.
Entry file(std::string name, std::string data, bool deflate = false)
{
    Entry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.deflate = deflate;
    return entry;
}

// Sets the options by position, so a case table can build its archive in one expression. An empty
// optional leaves the real value in the end record.
testzip::Options withOptions(bool zip64End, std::optional<uint64_t> directoryOffset = std::nullopt,
                             std::optional<uint64_t> declaredEntries = std::nullopt)
{
    testzip::Options options;
    options.zip64End = zip64End;
    options.directoryOffset = directoryOffset;
    options.declaredEntries = declaredEntries;
    return options;
}

}  // namespace

TEST_F(ZipImportCommand, ListsAndExtractsStoredDeflatedEmptyAndNested)
{
    Entry folder = file("GAME/", "");
    // The upper half is the Unix mode of a directory with permissions 755, the lower half the DOS
    // directory attribute 0x10.
    folder.externalAttributes = (040755u << 16) | 0x10;
    Entry zip64 = file("GAME/BIG.DAT", std::string(70000, 'z'), true);
    // The file is far below 4 GB; the flag alone sends its sizes and offset through the ZIP64
    // extra field, so that path is tested with little data.
    zip64.zip64 = true;
    // Flag bit 11 for the UTF-8 name; the last name is code page 437 ("été").
    std::vector<uint8_t> archive =
        testzip::build({file("README.TXT", "hello\r\n"), folder,
                        file("GAME/DATA/LEVEL1.DAT", std::string(5000, 'x'), true), file("EMPTY.TXT", ""), zip64,
                        [] {
                            Entry e = file("caf\xC3\xA9.txt", "utf8");
                            e.flags = 1 << 11;
                            return e;
                        }(),
                        file("\x82t\x82.txt", "cp437")},
                       withOptions(true));

    Outcome inspect = run("inspect", archive, dir_ / "preview-1.img");
    EXPECT_EQ(inspect.exitCode, 0) << inspect.errorText;
    // Sizes stand right-aligned in eleven columns, followed by two spaces and the name with
    // backslashes. The total is 7 + 5,000 + 0 + 70,000 + 4 + 5 = 75,016. Only GAME counts as a
    // folder, because GAME/DATA has no entry of its own and appears just as part of a path. Both
    // accented names come out as UTF-8, whichever encoding the archive used.
    EXPECT_EQ(inspect.listing,
              "          7  README.TXT\n"
              "      <DIR>  GAME\\\n"
              "      5,000  GAME\\DATA\\LEVEL1.DAT\n"
              "          0  EMPTY.TXT\n"
              "     70,000  GAME\\BIG.DAT\n"
              "          4  caf\xC3\xA9.txt\n"
              "          5  \xC3\xA9t\xC3\xA9.txt\n"
              "6 file(s) and 1 folder(s), 75,016 bytes in total.\n");

    fs::path out = dir_ / "zip-1.img";
    Outcome extract = run("extract", archive, out);
    ASSERT_EQ(extract.exitCode, 0) << extract.errorText;
    EXPECT_EQ(readText(out / "README.TXT"), "hello\r\n");
    EXPECT_EQ(readText(out / "GAME" / "DATA" / "LEVEL1.DAT"), std::string(5000, 'x'));
    EXPECT_EQ(readText(out / "GAME" / "BIG.DAT"), std::string(70000, 'z'));
    // Reading the text would not tell an empty file from a missing one, so existence and size are
    // checked instead.
    EXPECT_TRUE(fs::exists(out / "EMPTY.TXT"));
    EXPECT_EQ(fs::file_size(out / "EMPTY.TXT"), 0u);
    EXPECT_EQ(readText(out / fs::path(u8"caf\u00e9.txt")), "utf8");
    EXPECT_EQ(readText(out / fs::path(u8"\u00e9t\u00e9.txt")), "cp437");
    EXPECT_FALSE(fs::exists(fs::path(out.string() + ".error.txt")));
}

// With no entries the archive is just the 22-byte end record. That is a valid ZIP, so the command
// succeeds and prints the summary line alone.
TEST_F(ZipImportCommand, EmptyArchiveListsItsSummary)
{
    Outcome inspect = run("inspect", testzip::build({}), dir_ / "preview-1.img");
    EXPECT_EQ(inspect.exitCode, 0);
    EXPECT_EQ(inspect.listing, "0 file(s) and 0 folder(s), 0 bytes in total.\n");
}

TEST_F(ZipImportCommand, RefusesUnsafeNames)
{
    // Messages quote the name with its own slashes, put '?' for control characters and cut long
    // names, here from 300 characters to 60 and dots. Device names are refused in any case, with
    // an extension and inside a folder, as "aux.txt" and "dir/Lpt1.doc" show. The literal with
    // \x01 is split in two because a hex escape would otherwise take the following b as another
    // digit.
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"../x", "The ZIP entry \"../x\" points outside the destination folder."},
        {"a/../../x", "The ZIP entry \"a/../../x\" points outside the destination folder."},
        {"a\\..\\x", "The ZIP entry \"a\\..\\x\" points outside the destination folder."},
        {"/abs", "The ZIP entry \"/abs\" has an absolute path."},
        {"\\\\srv\\x", "The ZIP entry \"\\\\srv\\x\" has an absolute path."},
        {"C:x", "The ZIP entry \"C:x\" contains ':' (a drive or stream name)."},
        {"x:stream", "The ZIP entry \"x:stream\" contains ':' (a drive or stream name)."},
        {"CON", "The ZIP entry \"CON\" is a reserved DOS device name."},
        {"aux.txt", "The ZIP entry \"aux.txt\" is a reserved DOS device name."},
        {"dir/Lpt1.doc", "The ZIP entry \"dir/Lpt1.doc\" is a reserved DOS device name."},
        {"a\x01"
         "b",
         "The ZIP entry \"a?b\" contains a control character."},
        {"a\nb", "The ZIP entry \"a?b\" contains a control character."},
        {"a*b", "The ZIP entry \"a*b\" contains a character that Windows does not allow in names."},
        {"a//b", "The ZIP entry \"a//b\" has an empty part."},
        {"./a", "The ZIP entry \"./a\" has an empty part."},
        {"name.", "The ZIP entry \"name.\" has a part that ends in a dot or space."},
        {std::string(300, 'n'), "The ZIP entry \"" + std::string(60, 'n') + "...\" has a name that is too long."},
        {"", "A ZIP entry has an empty name."},
    };
    // One archive for each name, so a refusal can come only from that name. The name is also the
    // label shown when an expectation fails.
    for (const Case& c : cases)
        expectRefused(testzip::build({file(c.name, "x")}), c.message, c.name);
}

TEST_F(ZipImportCommand, RefusesBidiNamesOnlyInTheirQuotedForm)
{
    // Right-to-left override inside a refused name is replaced in the message.
    Entry entry = file("\xE2\x80\xAEgnp.exe/../../x", "x");
    // Bit 11 makes the three bytes E2 80 AE one character, U+202E, and so one '?' in the message.
    // Read as code page 437 they would be three separate characters.
    entry.flags = 1 << 11;
    expectRefused(testzip::build({entry}), "The ZIP entry \"?gnp.exe/../../x\" points outside the destination folder.",
                  "bidi");
}

TEST_F(ZipImportCommand, RefusesLinksDuplicatesEncryptionAndMethods)
{
    Entry link = file("link", "/etc/passwd");
    // 0120777 is the Unix mode of a symbolic link. The upper half of the attributes holds the
    // mode, and the link's target is its data.
    link.externalAttributes = 0120777u << 16;
    Entry encrypted = file("secret.txt", "x");
    // Bit 0 of the flags marks an encrypted entry. The data stays plain, as the refusal rests on
    // the flag.
    encrypted.flags = 1;
    Entry bzip2 = file("packed.txt", "x");
    // Only the method field changes; the bytes are still stored as they are.
    bzip2.method = 12;
    Entry folderWithData = file("dir/", "data");
    // Names collide when they differ only in case, also beyond ASCII: byte 82 in code page 437 is
    // é, and C3 89 in UTF-8 is É, so decoding must come before comparing. A file "a" also collides
    // with the folder that "A/b" needs, though no entry names that folder.
    struct Case {
        std::vector<Entry> entries;
        std::string message;
    } cases[] = {
        {{link}, "The ZIP entry \"link\" is a link, which is not allowed."},
        {{file("Readme.txt", "a"), file("README.TXT", "b")},
         "The ZIP entries \"Readme.txt\" and \"README.TXT\" have the same name on Windows."},
        {{file("dir/\x82.txt", "a"),
          [] {
              Entry e = file("DIR/\xC3\x89.TXT", "b");
              e.flags = 1 << 11;
              return e;
          }()},
         "The ZIP entries \"dir/\xC3\xA9.txt\" and \"DIR/\xC3\x89.TXT\" have the same name on Windows."},
        {{file("a", "file"), file("A/b", "under a file")},
         "The ZIP entries \"a\" and \"A/b\" have the same name on Windows."},
        {{encrypted}, "The ZIP entry \"secret.txt\" is encrypted."},
        {{bzip2}, "The ZIP entry \"packed.txt\" uses an unsupported compression method (12)."},
        {{folderWithData}, "The ZIP folder entry \"dir/\" holds data."},
    };
    for (const Case& c : cases)
        expectRefused(testzip::build(c.entries), c.message, c.message);
}

TEST_F(ZipImportCommand, RefusesDamagedData)
{
    Entry badCrc = file("a.txt", "hello", true);
    // The stream unpacks correctly to "hello" and its size agrees, so only the checksum can reveal
    // the damage.
    badCrc.crc = 0x12345678;
    Entry saysSmaller = file("a.txt", std::string(10000, 'a'), true);
    // Only the declared size is wrong in this entry and the next; CRC and stream match the real
    // data. One stream passes 1,000 bytes, the other ends at 1,000 of 10,000.
    saysSmaller.size = 1000;
    Entry saysLarger = file("a.txt", std::string(1000, 'a'), true);
    saysLarger.size = 10000;
    Entry garbage = file("a.txt", "hello", true);
    // The low three bits of 0xFF announce a final block of type 3, which deflate reserves, so
    // decoding fails at the very start.
    garbage.compressed = std::string("\xFF\xFF\xFF\xFF", 4);
    Entry cutStream = file("a.txt", std::string(5000, 'q') + "tail", true);
    // Eight bytes are the beginning of a proper stream without its end. The decoder meets no
    // invalid code; it just runs out of input.
    cutStream.compressed = testzip::deflate(cutStream.data).substr(0, 8);
    Entry storedLies = file("a.txt", "hello");
    // A stored entry has as many bytes packed as unpacked, so 5 against 3 is a contradiction the
    // headers show by themselves.
    storedLies.size = 3;
    struct Case {
        Entry entry;
        std::string message;
    } cases[] = {
        {badCrc, "The ZIP entry \"a.txt\" is damaged (CRC error)."},
        {saysSmaller, "The ZIP entry \"a.txt\" is larger than its header says."},
        {saysLarger, "The ZIP entry \"a.txt\" is smaller than its header says."},
        {garbage, "The ZIP entry \"a.txt\" is damaged (bad compressed data)."},
        {cutStream, "The ZIP entry \"a.txt\" is damaged (its compressed data ends too early)."},
        {storedLies, "The ZIP entry \"a.txt\" has headers that disagree."},
    };
    // A good entry comes first, so the check that no folder remains also covers files unpacked
    // before the damaged one is reached.
    for (const Case& c : cases)
        expectRefused(testzip::build({file("first.txt", "fine"), c.entry}), c.message, c.message);
}

TEST_F(ZipImportCommand, RefusesDamagedStructure)
{
    std::vector<uint8_t> good = testzip::build({file("a.txt", "hello"), file("b.txt", "world")});
    // The end record is 22 bytes long; cutting 10 leaves its signature in place but not the whole
    // record.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() - 10));
    // 30 bytes of header, 5 of name and 5 of data: exactly the first local entry, with no
    // directory behind it.
    std::vector<uint8_t> cutInData(good.begin(), good.begin() + 40);
    // Entry "a" quotes a whole second local header in its data; "b" points into it.
    std::vector<uint8_t> inner = testzip::build({file("b", "bbbb")});
    // Only the local part of the inner archive: header 30, name 1 and data 4, together 35 bytes.
    std::string innerLocal(inner.begin(), inner.begin() + 30 + 1 + 4);
    std::vector<uint8_t> overlapping = testzip::build({file("a", innerLocal + "tail"), file("b", "bbbb")});
    {
        // Point b's central record at the copy inside a's data (local header 30 + name 1).
        std::vector<uint8_t> reference = testzip::build({file("a", innerLocal + "tail")});
        uint32_t innerOffset = 31;
        // Counted from the end: the end record takes 22 bytes, and before it lies b's central
        // record of 46 fixed bytes and a one-byte name. This holds only while b is the last entry
        // and has no extra field.
        size_t centralB = overlapping.size() - 22 - (46 + 1);
        for (int i = 0; i < 4; ++i)
            overlapping[centralB + 42 + i] = static_cast<uint8_t>(innerOffset >> (8 * i));
    }
    // An offset of 1 << 40 does not fit the plain end record, so that case needs the ZIP64
    // records. The case with 2 declared entries has one real record, so reading the second runs
    // past the directory.
    struct Case {
        std::vector<uint8_t> archive;
        std::string message;
    } cases[] = {
        {truncated, "The file is not a ZIP archive or its end is missing."},
        {cutInData, "The file is not a ZIP archive or its end is missing."},
        {{'P', 'K', 3, 4}, "The file is not a ZIP archive or its end is missing."},
        {testzip::build({file("a.txt", "x")}, withOptions(false, 0x7FFFFFFF)),
         "The ZIP's central directory lies outside the file."},
        {testzip::build({file("a.txt", "x")}, withOptions(true, 1ull << 40)),
         "The ZIP's central directory lies outside the file."},
        {testzip::build({file("a.txt", "x")}, withOptions(false, std::nullopt, 2)),
         "The ZIP's central directory is damaged."},
        {overlapping, "The ZIP's entries overlap each other."},
    };
    for (const Case& c : cases)
        expectRefused(c.archive, c.message, c.message);
}

TEST_F(ZipImportCommand, RefusesTooManyEntriesBeforeReadingThem)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back(file("f" + std::to_string(i), ""));
    expectRefused(testzip::build(entries), "The ZIP holds more than 4,096 entries.", "5000 entries");
    // Exactly 4,096 entries are still accepted, which pins the limit from both sides.
    entries.resize(4096);
    EXPECT_EQ(run("inspect", testzip::build(entries), dir_ / "preview-ok").exitCode, 0);
}

TEST_F(ZipImportCommand, StopsBombsAtTheLimit)
{
    // 40 MB of zeros in about 40 KB: declared honestly it is an ordinary file.
    std::string zeros(40u << 20, '\0');
    std::string packed = testzip::deflate(zeros);
    ASSERT_LT(packed.size(), 50000u);
    // The entry's data stays empty, so build() would derive size and CRC from nothing. The packed
    // stream, size and CRC of the zeros are therefore set by hand, and they must belong together.
    Entry honest = file("zeros.bin", "", true);
    honest.compressed = packed;
    honest.size = zeros.size();
    honest.crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size())));
    fs::path out = dir_ / "zip-honest";
    Outcome extract = run("extract", testzip::build({honest}), out);
    EXPECT_EQ(extract.exitCode, 0) << extract.errorText;
    EXPECT_EQ(fs::file_size(out / "zeros.bin"), zeros.size());

    // The same stream declared as 1 KB stops as soon as it passes 1 KB.
    Entry lying = honest;
    // Only the declared size changes. The refusal therefore comes from counting the output while
    // unpacking, not from comparing the headers.
    lying.size = 1024;
    expectRefused(testzip::build({lying}), "The ZIP entry \"zeros.bin\" is larger than its header says.", "lying");

    // Twenty such entries: 800 MB from 800 KB, refused before anything is unpacked.
    std::vector<Entry> many;
    // Each entry is 40 MB and allowed by itself; only the sum of 800 MB passes the limit. The
    // names must differ, or the archive could be refused for duplicates instead.
    for (int i = 0; i < 20; ++i) {
        many.push_back(honest);
        many.back().name = "zeros" + std::to_string(i) + ".bin";
    }
    expectRefused(testzip::build(many), "The ZIP's contents are larger than 512 MB in total.", "many");

    Entry huge = honest;
    // 600 MB is over the limit for one entry, so the message names the entry and not the total.
    // The stream behind it still holds 40 MB.
    huge.size = 600ull << 20;
    expectRefused(testzip::build({huge}), "The ZIP entry \"zeros.bin\" is larger than 512 MB.", "huge");
}

// Exit code 1 stands here for a run that fails over its arguments or paths, while a refused
// archive gives 2 in the other tests.
TEST_F(ZipImportCommand, ExtractsOnlyIntoAFreshFolder)
{
    fs::create_directory(dir_ / "existing");
    Outcome outcome = run("extract", testzip::build({file("a.txt", "x")}), dir_ / "existing");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errorText, "The destination folder already exists.");
    // The folder was there before the run, so the failed command must neither fill nor remove it.
    EXPECT_TRUE(fs::is_empty(dir_ / "existing"));

    // Called directly, because run() would first write an archive to read.
    EXPECT_EQ(zipimport::runZipImportCommand({"inspect", dir_ / "missing.zip", dir_ / "out"}), 1);
    EXPECT_EQ(readText(dir_ / "out.error.txt"),
              "The ZIP file cannot be read. Check that it exists and that no other program is using it.");
    EXPECT_EQ(zipimport::runZipImportCommand({"list", dir_ / "missing.zip", dir_ / "out"}), 1);
}
