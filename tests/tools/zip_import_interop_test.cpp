// ZipImport against Debian's zip, Python's zipfile and unzip: for archives they make, our
// listing names the same paths and sizes as "unzip -l" and our extraction holds the same
// files with the same contents as unzip's.
#include "tests/support/temp_dir.h"
#include "tools/zipimport/zip_import_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string, so a failure message built from an absent error file is
// just blank.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, so the nested test files need no separate setup.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Zero means the command ran and succeeded; the tests compare with nothing else.
int shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Single quotes protect spaces and non-ASCII bytes from the shell. The path itself must not
// contain a single quote.
std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// path -> size; folders end in '/' and have size 0.
using Listing = std::map<std::string, uint64_t>;

// Undoes the listing's layout so that it can be compared with unzip's. "      5,000
// GAME\DATA\L1.DAT" has its size in the first 11 columns and its path from column 13, and becomes
// "GAME/DATA/L1.DAT" -> 5000.
Listing ourListing(const std::string& text)
{
    Listing listing;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // File and folder lines have two spaces at columns 11 and 12. In a summary such as "6
        // file(s) and 1 folder(s)" the letters "nd" stand there.
        if (line.size() < 13 || line.compare(11, 2, "  ") != 0)
            continue;  // the summary line
        std::string size = line.substr(0, 11), path = line.substr(13);
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        // Dropping what is not a digit removes padding and thousands separators. "<DIR>" leaves
        // nothing, which gives a folder the size 0.
        std::string digits;
        for (char c : size)
            if (c >= '0' && c <= '9')
                digits += c;
        listing[path] = digits.empty() ? 0 : std::stoull(digits);
    }
    return listing;
}

// unzip prints a dashed rule under its heading and another above its totals, so only lines after
// the first and before the second are entries. The size is in the first 9 columns, and the name
// starts at column 30, after date and time.
Listing unzipListing(const std::string& text)
{
    Listing listing;
    std::istringstream lines(text);
    int rules = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("---------")) {
            ++rules;
            continue;
        }
        if (rules == 1 && line.size() > 30)
            listing[line.substr(30)] = std::stoull(line.substr(0, 9));
    }
    return listing;
}

// relative path -> size and a hash of the contents; folders as "<dir>".
std::map<std::string, std::string> treeOf(const fs::path& root)
{
    // The paths are relative with forward slashes, so two trees compare equal although their roots
    // differ. The hash serves only for comparisons within one run of the program, as std::hash
    // promises no fixed values beyond that.
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(item.path(), root).generic_string();
        std::string contents = item.is_directory() ? "" : readText(item.path());
        tree[relative] = item.is_directory() ? "<dir>"
                                             : std::to_string(contents.size()) + " bytes, hash " +
                                                   std::to_string(std::hash<std::string>{}(contents));
    }
    return tree;
}

class ZipImportInterop : public ::testing::Test {
protected:
    // Lays out the source tree that the archives are made from. A skip here also keeps the test
    // body from running.
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "zip, unzip and python3 run on the Linux side only";
#endif
        // The fixed seed gives the same bytes in each run. The noise hardly compresses while the
        // numbered lines compress well, so the packers meet both kinds of data.
        std::mt19937 random(1234);
        std::string noise(20000, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += "line " + std::to_string(i) + " of a compressible text\n";
        writeText(src_ / "NOISE.BIN", noise);
        writeText(src_ / "README.TXT", text);
        writeText(src_ / "EMPTY.TXT", "");
        writeText(src_ / "GAME" / "DATA" / "LEVELS" / "L1.DAT", text.substr(0, 777));
        // Nothing lies in this folder, so it survives only if the archive has an entry for it and
        // the extraction honours that entry.
        fs::create_directories(src_ / "GAME" / "SAVES");
        // The name holds é and the euro sign. Code page 437 has no euro sign, so this name needs
        // UTF-8.
        writeText(src_ / "caf\xC3\xA9 \xE2\x82\xAC.txt", "utf-8 name");
    }

    // Our listing and extraction against unzip's for one archive.
    void expectSameAsUnzip(const fs::path& archive)
    {
        SCOPED_TRACE(archive.filename().string());
        // Output names come from the archive's stem, such as "zip64-listing.txt" and "zip64-ours".
        // Archives in one test thus need different stems, since extraction wants a fresh folder.
        fs::path listingPath = dir_ / (archive.stem().string() + "-listing.txt");
        ASSERT_EQ(zipimport::runZipImportCommand({"inspect", archive, listingPath}), 0)
            << readText(fs::path(listingPath.string() + ".error.txt"));
        fs::path theirListing = dir_ / (archive.stem().string() + "-unzip.txt");
        ASSERT_EQ(shell("unzip -l " + quoted(archive) + " > " + quoted(theirListing)), 0);
        Listing ours = ourListing(readText(listingPath));
        EXPECT_EQ(ours, unzipListing(readText(theirListing)));
        // Two empty listings would also be equal; this makes sure that the parsers found entries
        // at all.
        EXPECT_GE(ours.size(), 6u);

        fs::path oursFolder = dir_ / (archive.stem().string() + "-ours");
        fs::path theirsFolder = dir_ / (archive.stem().string() + "-theirs");
        ASSERT_EQ(zipimport::runZipImportCommand({"extract", archive, oursFolder}), 0)
            << readText(fs::path(oursFolder.string() + ".error.txt"));
        ASSERT_EQ(shell("unzip -q " + quoted(archive) + " -d " + quoted(theirsFolder)), 0);
        EXPECT_EQ(treeOf(oursFolder), treeOf(theirsFolder));
    }

    // dir_ must stay declared before src_, whose initial value is built from it.
    testsupport::TempDir dir_;
    fs::path src_ = dir_ / "src";
};

}  // namespace

TEST_F(ZipImportInterop, DebianZipArchives)
{
    struct Case {
        const char* name;
        const char* options;
    } cases[] = {
        {"deflated.zip", ""},
        {"stored.zip", "-0"},
        {"zip64.zip", "-fz"},
    };
    // This zip stores UTF-8 names without the UTF-8 flag, which readers take as code
    // page 437 (unzip on Linux keeps the raw bytes): its archives get ASCII names only.
    for (const Case& c : cases) {
        fs::path archive = dir_ / c.name;
        // Running zip inside the source folder makes the stored names relative to it. The quotes
        // around caf* leave the pattern to zip instead of the shell.
        ASSERT_EQ(shell("cd " + quoted(src_) + " && zip -q -r " + c.options + " " + quoted(archive) + " . -x 'caf*'"),
                  0);
        expectSameAsUnzip(archive);
    }
}

TEST_F(ZipImportInterop, PythonZipfileArchives)
{
    // Stored and deflated members, folder entries, a forced ZIP64 member and UTF-8 names.
    std::string script = R"(
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w') as z:
    for root, dirs, files in sorted(os.walk(src)):
        for d in sorted(dirs):
            z.write(os.path.join(root, d), os.path.relpath(os.path.join(root, d), src))
        for i, f in enumerate(sorted(files)):
            path = os.path.join(root, f)
            name = os.path.relpath(path, src)
            method = zipfile.ZIP_DEFLATED if i % 2 == 0 else zipfile.ZIP_STORED
            if f == 'README.TXT':
                with open(path, 'rb') as data, z.open(zipfile.ZipInfo(name), 'w', force_zip64=True) as member:
                    member.write(data.read())
            else:
                z.write(path, name, compress_type=method)
)";
    writeText(dir_ / "make_zip.py", script);
    fs::path archive = dir_ / "python.zip";
    ASSERT_EQ(shell("/usr/bin/python3 " + quoted(dir_ / "make_zip.py") + " " + quoted(src_) + " " + quoted(archive)),
              0);
    expectSameAsUnzip(archive);
}
