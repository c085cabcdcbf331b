#ifndef _WIN32
#include "media/blank_floppy.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// fsck.fat 4.2 reads a volume label even where a disk has no extended parameter block
// (as these data disks, laid out like DOS 2 disks, have none) and complains that the
// absent label is empty: that note alone is no fault.
std::string fsckFaults(const std::string& output)
{
    std::string faults;
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        std::string line = output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        begin = end == std::string::npos ? output.size() : end + 1;
        if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "Label '' stored in boot sector is not valid." ||
            line == "  Auto-removing label from boot sector." || line == "Leaving filesystem unchanged." ||
            line.find(" clusters") != std::string::npos)
            continue;
        faults += line + "\n";
    }
    return faults;
}

TEST(BlankFloppyInterop, EverySizeIsACleanEmptyDisk)
{
    testsupport::TempDir temp;
    for (uint64_t capacity : {163'840ull, 368'640ull, 737'280ull, 1'228'800ull, 1'474'560ull}) {
        SCOPED_TRACE(capacity);
        auto path = temp / ("blank-" + std::to_string(capacity) + ".img");
        testsupport::writeFile(path, makeBlankFloppyImage(capacity));
        auto fsck = runShell("fsck.fat -n " + shellQuote(path.string()) + " 2>&1");
        EXPECT_LE(fsck.status, 1) << fsck.output;
        EXPECT_EQ(fsckFaults(fsck.output), "") << fsck.output;
        EXPECT_NE(fsck.output.find(" 0 files, 0/"), std::string::npos) << fsck.output;
        auto listing = runShell("MTOOLS_SKIP_CHECK=1 mdir -i " + shellQuote(path.string()) + " :: 2>&1");
        EXPECT_EQ(listing.status, 0) << listing.output;
        EXPECT_NE(listing.output.find("No files"), std::string::npos) << listing.output;
        // mtools can write to it and fsck.fat still finds it clean.
        auto small = temp / "small.txt";
        testsupport::writeFile(small, {'h', 'i'});
        auto copy = runShell("MTOOLS_SKIP_CHECK=1 mcopy -i " + shellQuote(path.string()) + " " +
                             shellQuote(small.string()) + " ::HI.TXT 2>&1");
        EXPECT_EQ(copy.status, 0) << copy.output;
        fsck = runShell("fsck.fat -n " + shellQuote(path.string()) + " 2>&1");
        EXPECT_EQ(fsckFaults(fsck.output), "") << fsck.output;
        EXPECT_NE(fsck.output.find(" 1 files, 1/"), std::string::npos) << fsck.output;
    }
}

}  // namespace
#endif
