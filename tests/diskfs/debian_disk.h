// Hard-disk images made by Debian's tools (sfdisk, mkfs.fat, mtools) for the interop
// tests, and the shell commands that run those tools and the diskfs program.
#pragma once
#ifndef _WIN32

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testdisk {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// mkfs.fat takes this number in sectors, while mtools and the byte copies take it times 512, that
// is 1,048,576.
inline constexpr uint64_t kPartitionStartSector = 2048;

// A status of -1 means that the command could not be started or did not exit normally, for example
// when a signal ended it.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Inside single quotes the shell treats every character literally except the quote itself. That
// one closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command, capturing standard output and error.
inline Outcome shell(const std::string& command, const fs::path& scratch)
{
    // popen delivers only standard output, so errors go through a file. Each call overwrites it,
    // so commands sharing a scratch folder must not run at the same time.
    fs::path errors = scratch / "stderr.txt";
    Outcome result;
    // The redirection is appended at the end, so in a pipeline such as printf | sfdisk it applies
    // to the last command only.
    FILE* pipe = popen((command + " 2>" + quote(errors.string())).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    // The output is read to its end before this wait; a command blocked on a full pipe would never
    // finish. The error file is read afterwards, when it is complete.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = slurp(errors);
    return result;
}

// Folder ("C:\", "C:\GAMES") -> its entries as "NAME\t<DIR>" or "NAME\tSIZE".
using Tree = std::map<std::string, std::set<std::string>>;

inline std::string upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline std::string childPath(const std::string& folder, const std::string& name)
{
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Holds the temporary folder by reference, so that folder must outlive the disk. The constructor
// partitions and formats the image; the other methods run mtools or fsck.fat on it through sh,
// which uses the folder for scratch files.
class DebianDisk {
public:
    // An image of the given size with one FAT16 partition from sector 2048 to the end.
    DebianDisk(const TempDir& dir, uint64_t megabytes, const std::string& mkfsOptions = "-s 2")
        : dir_(dir), image(dir / "disk.img")
    {
        writeFile(image, {});
        fs::resize_file(image, megabytes * 1024 * 1024);
        // For 64 MB this is 67,108,864 - 1,048,576 = 66,060,288 bytes, passed to mkfs.fat as
        // 64,512 blocks of 1 KB. The size must exceed 1 MB, or the unsigned subtraction wraps.
        partitionBytes = megabytes * 1024 * 1024 - kPartitionStartSector * 512;
        expectOk(sh("printf 'label: dos\\nstart=2048, type=6\\n' | sfdisk -q " + quote(image.string())), "sfdisk");
        expectOk(sh("mkfs.fat -F 16 " + mkfsOptions + " -n OXBDISK --offset=2048 " + quote(image.string()) + " " +
                    std::to_string(partitionBytes / 1024)),
                 "mkfs.fat");
    }

    Outcome sh(const std::string& command) const { return shell(command, dir_.path()); }

    // ASSERT_EQ needs a function returning void and leaves only this helper. The test is marked as
    // failed, but the caller carries on.
    static void expectOk(const Outcome& run, const std::string& what)
    {
        ASSERT_EQ(run.status, 0) << what << ": " << run.err << run.out;
    }

    std::string drive() const { return quote(image.string() + "@@" + std::to_string(kPartitionStartSector * 512)); }

    // mtools with short upper-case names only, unless a long name is wanted.
    Outcome mtools(const std::string& command, bool longNames = false) const
    {
        std::string env = longNames ? "MTOOLS_SKIP_CHECK=1 " : "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 ";
        return sh(env + command);
    }

    void mmd(const std::string& dosPath) const
    {
        expectOk(mtools("mmd -i " + drive() + " " + quote("::" + dosPath)), "mmd");
    }

    void mcopy(const fs::path& host, const std::string& dosPath, bool longNames = false) const
    {
        expectOk(mtools("mcopy -i " + drive() + " " + quote(host.string()) + " " + quote("::" + dosPath), longNames),
                 "mcopy");
    }

    // The tree as mdir -/ shows it (short names, upper case; no dot entries).
    Tree mtoolsTree() const
    {
        Outcome run = mtools("mdir -/ -i " + drive() + " ::/");
        // A function that returns a value cannot use ASSERT_EQ, so a failed run is recorded and
        // the parsing goes on with whatever output there is.
        EXPECT_EQ(run.status, 0) << run.err;
        Tree tree;
        std::istringstream lines(run.out);
        std::string line;
        std::string folder;
        const std::string header = "Directory for ::";
        while (std::getline(lines, line)) {
            if (line.rfind(header, 0) == 0) {
                std::string path = line.substr(header.size());
                std::replace(path.begin(), path.end(), '/', '\\');
                // "Directory for ::/GAMES" becomes C:\GAMES, and the root's "::/" becomes C:\.
                folder = upper("C:" + path);
                // Merely naming the key creates it, so an empty folder still appears in the tree,
                // with an empty set.
                tree[folder];
                continue;
            }
            // "NAME     EXT       SIZE 2025-01-01  12:00" or "NAME         <DIR>     2025-..."
            if (folder.empty() || line.size() < 13 || line[0] == ' ' || line[8] != ' ' || line[12] != ' ')
                continue;
            std::istringstream fields(line.substr(12));
            std::string size;
            std::string date;
            fields >> size >> date;
            bool sizeOk =
                size == "<DIR>" || (!size.empty() && size.find_first_not_of("0123456789") == std::string::npos);
            // The date must look like 2025-01-01: ten characters with a dash at index 4. This
            // drops other lines that happen to fit the name columns.
            if (!sizeOk || date.size() != 10 || date[4] != '-')
                continue;
            std::string base = line.substr(0, 8);
            std::string extension = line.substr(9, 3);
            // Cuts the padding: "README  " becomes README. For a field of spaces only, the search
            // returns npos, and npos + 1 is 0, so the whole text is erased.
            base.erase(base.find_last_not_of(' ') + 1);
            extension.erase(extension.find_last_not_of(' ') + 1);
            if (base == "." || base == "..")
                continue;
            tree[folder].insert(upper(extension.empty() ? base : base + "." + extension) + "\t" + size);
        }
        return tree;
    }

    // The partition alone, checked by fsck.fat without changes. "" when it is clean.
    std::string fsck() const
    {
        // Copies everything from byte 1,048,576 to the end, as fsck.fat expects the file system at
        // the start of its file. The copy is made anew on each call, so it shows the image's
        // present state.
        std::vector<uint8_t> bytes = readFile(image);
        std::vector<uint8_t> partition(bytes.begin() + kPartitionStartSector * 512, bytes.end());
        fs::path part = dir_ / "partition.img";
        writeFile(part, partition);
        Outcome run = sh("fsck.fat -n " + quote(part.string()));
        return run.status == 0 ? "" : run.out + run.err;
    }

    std::vector<uint8_t> mtype(const std::string& dosPath) const
    {
        Outcome run = mtools("mtype -i " + drive() + " " + quote("::" + dosPath));
        EXPECT_EQ(run.status, 0) << run.err;
        // The output was collected by length, so zero bytes in the file's content survive.
        return {run.out.begin(), run.out.end()};
    }

    const TempDir& dir_;
    fs::path image;
    uint64_t partitionBytes = 0;
};

inline fs::path toolPath()
{
    return testsupport::binaryDir() / "tools" / "diskfs" / "diskfs";
}

inline Outcome tool(const DebianDisk& disk, const std::vector<std::string>& arguments)
{
    std::string command = quote(toolPath().string());
    for (const std::string& argument : arguments) {
        // Quoting each argument by itself keeps spaces and the backslashes of DOS paths intact on
        // their way through the shell.
        command += ' ';
        command += quote(argument);
    }
    return disk.sh(command);
}
}  // namespace testdisk

#endif
