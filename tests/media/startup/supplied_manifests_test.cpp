// The manifests of the supplied software, line by line.
#include "media/startup/supplied_manifests.h"

#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testdisk::thrown;

// Has the 64 characters of a SHA-256 digest in lower-case hex; the failing lines below shorten it
// to 63 or 62 characters or lengthen it to 65.
const std::string kSha(64, 'a');

TEST(SuppliedManifests, LinesSkipCommentsEmptyLinesAndOneCrBeforeLf)
{
    // Empty text gives an empty list, not a list with one empty line.
    EXPECT_EQ(manifestLines(""), std::vector<std::string>{});
    // The last line has no LF, so its CR stays: "UTILS/X\r".
    EXPECT_EQ(manifestLines("# head\r\n\r\nGAMES/ROAMER\r\n\nDEV/GWBASIC\nUTILS/X\r"),
              (std::vector<std::string>{"GAMES/ROAMER", "DEV/GWBASIC", "UTILS/X\r"}));
    // A comment needs its # in the first column, and of two CRs before the LF one is kept.
    EXPECT_EQ(manifestLines(" # not a comment\r\r\n"), (std::vector<std::string>{" # not a comment\r"}));
}

TEST(SuppliedManifests, PackageLines)
{
    // One CR at the end is dropped here, which takes care of the one manifestLines leaves on a
    // last line without LF. Two CRs are an error, as the table below shows.
    SuppliedPackage package = parsePackageLine("GAMES/ROAMER\r");
    EXPECT_EQ(package.category, "GAMES");
    EXPECT_EQ(package.name, "ROAMER");
    package = parsePackageLine("UTILS/X_1.COM");
    EXPECT_EQ(package.category, "UTILS");
    EXPECT_EQ(package.name, "X_1.COM");

    // The message depends on the slash: a line without one is no package at all, while a line with
    // one fails on its category or name. "GAMES/ROAMER/X" belongs to the second kind, as do a byte
    // order mark in front and a space at the end.
    const std::pair<const char*, const char*> failures[] = {
        {"GAMES", "Invalid bundled software package."},
        {"", "Invalid bundled software package."},
        {"games/ROAMER", "Invalid bundled software directory."},
        {"APPS/ROAMER", "Invalid bundled software directory."},
        {"\xEF\xBB\xBFGAMES/ROAMER", "Invalid bundled software directory."},
        {"GAMES/", "Invalid bundled software directory."},
        {"GAMES/ROAMER/X", "Invalid bundled software directory."},
        {"GAMES/ROAMER\r\r", "Invalid bundled software directory."},
        {"GAMES/ROAMER ", "Invalid bundled software directory."},
    };
    for (const auto& [line, message] : failures)
        EXPECT_EQ(thrown([&] { parsePackageLine(line); }), message) << line;
}

TEST(SuppliedManifests, RetiredLines)
{
    // Fields are split at blanks, leading blanks are skipped and words after the path are ignored.
    RetiredFile retired = parseRetiredLine(kSha + "\tC:\\UTILS\\OLD.COM  extra words\r");
    EXPECT_EQ(retired.sha256, kSha);
    EXPECT_EQ(retired.path, "C:\\UTILS\\OLD.COM");
    EXPECT_EQ(parseRetiredLine("  " + kSha + " C:\\GAMES\\X\\Y.EXE").path, "C:\\GAMES\\X\\Y.EXE");

    // Besides wrong digest lengths, these are paths a retired file may not have: with "..",
    // outside the software folders, in lower case, or naming C:\UTILS itself with no file below
    // it.
    for (const std::string& line :
         {std::string("   "), kSha, kSha.substr(1) + " C:\\UTILS\\OLD.COM", kSha + "0 C:\\UTILS\\OLD.COM",
          kSha + " C:\\UTILS\\..\\COMMAND.COM", kSha + " C:\\DOS\\OLD.COM", kSha + " c:\\utils\\OLD.COM",
          kSha + " C:\\UTILS", "\xEF\xBB\xBF" + kSha + " C:\\UTILS\\OLD.COM"})
        EXPECT_EQ(thrown([&] { parseRetiredLine(line); }), "Invalid retired utility manifest.") << line;
}

TEST(SuppliedManifests, MovedLines)
{
    MovedFile moved = parseMovedLine(kSha + " C:\\UTILS\\GWBASIC\\A.BAS C:\\DEV\\GWBASIC\\A.BAS x");
    EXPECT_EQ(moved.sha256, kSha);
    EXPECT_EQ(moved.oldPath, "C:\\UTILS\\GWBASIC\\A.BAS");
    EXPECT_EQ(moved.newPath, "C:\\DEV\\GWBASIC\\A.BAS");

    // Both paths must lie below their GWBASIC folders, C:\UTILS\GWBASIC for the old and
    // C:\DEV\GWBASIC for the new, and ".." is refused even behind the right beginning.
    for (const std::string& line :
         {kSha + " C:\\UTILS\\GWBASIC\\A.BAS", kSha + " C:\\UTILS\\A.BAS C:\\DEV\\GWBASIC\\A.BAS",
          kSha + " C:\\UTILS\\GWBASIC\\A.BAS C:\\DEV\\A.BAS",
          kSha + " C:\\UTILS\\GWBASIC\\A.BAS C:\\DEV\\GWBASIC\\..\\X",
          kSha.substr(2) + " C:\\UTILS\\GWBASIC\\A.BAS C:\\DEV\\GWBASIC\\A.BAS"})
        EXPECT_EQ(thrown([&] { parseMovedLine(line); }), "Invalid bundled relocation manifest.") << line;
}

TEST(SuppliedManifests, PlainDos83Names)
{
    // Eight characters and an extension of three are the longest form, so ABCDEFGH.XYZ passes and
    // ABCDEFGHI does not.
    for (const char* name : {"ROAMER", "STAKFALL", "X_1.COM", "A", "ABCDEFGH.XYZ", "0.1"})
        EXPECT_TRUE(isPlainDos83Name(name)) << name;
    // Stricter than DOS itself, which allows "-" and "~" in names; a dot needs characters on both
    // sides.
    for (const char* name : {"", "roamer", "ABCDEFGHI", "A.B.C", "A.", ".COM", "A.ABCD", "A-B", "A~1", "A B", "\xC9"})
        EXPECT_FALSE(isPlainDos83Name(name)) << name;
}

}  // namespace
