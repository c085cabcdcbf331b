// Images the start-up passes wrote, checked with Debian's tools: fsck.fat finds
// nothing to repair and mtools lists and reads what our listing shows.
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(StartupPassesInterop, RunsOnLinuxOnly)
{
    GTEST_SKIP() << "fsck.fat and mtools are Linux programs";
}

#else

#include "diskfs/dos_items.h"
#include "media/startup/startup_passes.h"
#include "tests/media/startup/guest_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

using namespace guestfixture;
namespace fs = std::filesystem;

// Used twice: to cut the partition out for fsck.fat and, after "@@", to tell mtools where the
// volume begins in the whole disk image.
constexpr uint64_t kPartitionOffset = 512;  // the fixture disks' partition starts at sector 1

// A status of -1 stands until the command has exited normally, so a pipe that did not open or a
// child killed by a signal can't pass for success.
struct Outcome {
    int status = -1;
    std::string out;
};

// Standard error is joined to the output, so a failed expectation can print what the tool
// complained about.
Outcome shell(const std::string& command)
{
    Outcome result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    size_t got;
    // The pipe is read to its end before pclose; a child with more output than the pipe holds
    // could otherwise block or be cut short.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// "C:\PATH\" and "C:\PATH size" rows, as tree() gives them, from mdir's bare recursive listing.
std::vector<std::string> mtoolsTree(const std::string& drive)
{
    std::vector<std::string> rows;
    // The bare listing gives full paths without sizes, which is why the caller takes the sizes off
    // our own listing first.
    Outcome run = shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 mdir -/ -b -i '" + drive + "' ::/");
    EXPECT_EQ(run.status, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        std::string dos = "C:" + line.substr(2);  // "::/A/B" -> "C:/A/B"
        std::replace(dos.begin(), dos.end(), '/', '\\');
        // A bare row doesn't tell reliably whether it is a folder, so each path is listed once
        // more; it counts as a folder if the answer has a <DIR> entry and a heading with that very
        // path.
        Outcome stat = shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 mdir -a -i '" + drive + "' '" + line + "'");
        bool folder = stat.out.find("<DIR>") != std::string::npos &&
                      stat.out.find("Directory for " + line.substr(2)) != std::string::npos;
        // Leaves one closing backslash whether or not mdir ended the row with a slash: "::/A/B/"
        // and "::/A/B" both become "C:\A\B\".
        if (folder && dos.back() == '\\')
            dos.pop_back();
        rows.push_back(folder ? dos + "\\" : dos);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Folder rows stay as they are; a file row is cut at its last space, so "C:\UTILS\CALC.COM 12"
// becomes "C:\UTILS\CALC.COM".
std::vector<std::string> withoutSizes(const std::vector<std::string>& rows)
{
    std::vector<std::string> names;
    for (const std::string& row : rows)
        names.push_back(row.back() == '\\' ? row : row.substr(0, row.rfind(' ')));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StartupPassesInterop, ResultsPassFsckAndListAlikeInMtools)
{
    testsupport::TempDir dir;
    int runs = 0;
    for (const PassFixture& fixture : passFixtures()) {
        const BuiltFixture built(fixture);
        std::optional<DiskImage> result = runStartupPasses(built.disk.image(), built.assets.path(),
                                                           dir / ("startup-" + std::to_string(++runs) + ".img"));
        ASSERT_TRUE(result) << fixture.name;

        const fs::path image = dir / ("disk" + std::to_string(runs) + ".img");
        const fs::path partition = dir / ("part" + std::to_string(runs) + ".img");
        testsupport::writeFile(image, *result);
        // fsck.fat expects a bare FAT volume, so the 512 bytes before the partition are left out.
        testsupport::writeFile(partition, std::vector<uint8_t>(result->begin() + kPartitionOffset, result->end()));
        // With -n the tool writes nothing, and errors it finds show in the exit status.
        Outcome fsck = shell("fsck.fat -n '" + partition.string() + "'");
        EXPECT_EQ(fsck.status, 0) << fixture.name << ": " << fsck.out;

        const std::string drive = image.string() + "@@" + std::to_string(kPartitionOffset);
        EXPECT_EQ(mtoolsTree(drive), withoutSizes(tree(*result))) << fixture.name;
        // A file absent from both sides fails too, since mtype's error text differs from
        // guestText's "<absent>".
        for (const char* file : {"AUTOEXEC.BAT", "OXBMOUSE/CTMOUSE.EXE", "UTILS/EDITOR/EDIT.COM"}) {
            Outcome copy = shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 mtype -i '" + drive + "' '::/" + file + "'");
            std::string dosPath = std::string("C:\\") + file;
            std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
            EXPECT_EQ(copy.out, guestText(*result, dosPath)) << fixture.name << " " << file;
        }
    }
}

}  // namespace

#endif
