// The self-test's isolated machine: run and data folders made fresh inside the given
// folder, C: made from the template with both probes in its root, and every set-up
// failure reported in failure.txt (or on standard error without the given folder).
#include "selftest/self_test_setup.h"

#include "diskfs/dos_items.h"
#include "selftest/setup_failure.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The probes differ in length, 300 and 270 bytes, so a disk that holds one probe's bytes under the
// other's name fails the comparison.
const std::vector<uint8_t> kMouseProbe = testdisk::pattern(300, 7);
const std::vector<uint8_t> kCtrlProbe = testdisk::pattern(270, 9);

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string rather than an error, so a missing report shows up in the comparisons.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    const auto bytes = testsupport::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// What standard error received, through a temporary FILE.
class ErrorCapture {
public:
    ErrorCapture() : file_(std::tmpfile()) {}
    ~ErrorCapture() { std::fclose(file_); }
    std::FILE* file() const { return file_; }
    // Rewinds first, so each call returns the whole text since construction, and C requires a
    // reposition between writing and reading one stream. Reading runs to the end of file, which
    // leaves the position there for the next message to be appended.
    std::string text() const
    {
        std::string out;
        std::rewind(file_);
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file_))
            out.append(buffer, n);
        return out;
    }

private:
    std::FILE* file_;
};

class SelfTestSetUp : public ::testing::Test {
protected:
    // Lays out the program folder as the set-up reads it: the C: template under assets/dos and the
    // probes at the top.
    void SetUp() override
    {
        fs::create_directories(app / "assets" / "dos");
        testsupport::writeFile(app / "assets" / "dos" / "system20.img", {templateDisk.begin(), templateDisk.end()});
        testsupport::writeFile(app / "MPROBE.COM", {kMouseProbe.begin(), kMouseProbe.end()});
        testsupport::writeFile(app / "CPROBE.COM", {kCtrlProbe.begin(), kCtrlProbe.end()});
    }

    testsupport::TempDir temp;
    const fs::path app = temp / "app";
    // Neither level exists after SetUp, so the set-up has to create the parents as well as the run
    // folder.
    const fs::path given = temp / "given" / "deeper";
    const DiskImage templateDisk = testdisk::TestDisk().image;
};

TEST_F(SelfTestSetUp, MakesRunAndDataFoldersAndACDiskCarryingBothProbes)
{
    const SelfTestFolders folders = prepareSelfTestRun(app, given, {4242, 987654321});
    EXPECT_EQ(folders.runFolder, given / "run-4242-987654321");
    EXPECT_TRUE(folders.runFolder.is_absolute());
    EXPECT_EQ(folders.dataFolder, folders.runFolder / fs::path(u8"Machine caf\u00E9"));
    EXPECT_EQ(folders.dataFolder.filename().string(), "Machine caf\xC3\xA9") << "the name is UTF-8 on disk";
    ASSERT_TRUE(fs::is_directory(folders.dataFolder));

    const DiskImage disk = readBytes(folders.dataFolder / "HardDisk.img");
    EXPECT_EQ(readDosFile(disk, "C:\\MPROBE.COM"), kMouseProbe);
    EXPECT_EQ(readDosFile(disk, "C:\\CPROBE.COM"), kCtrlProbe);
    EXPECT_EQ(readBytes(app / "assets" / "dos" / "system20.img"), templateDisk) << "the template is left alone";
    // The iterator does not descend, so the disk inside the data folder is not listed; a stray
    // failure.txt would be.
    std::vector<fs::path> runChildren;
    for (const auto& entry : fs::directory_iterator(folders.runFolder))
        runChildren.push_back(entry.path());
    EXPECT_EQ(runChildren, std::vector<fs::path>{folders.dataFolder}) << "nothing else in the run folder yet";
}

TEST_F(SelfTestSetUp, TwoRunsInOneFolderGetTwoRunFoldersAndAnEarlierDiskIsReplaced)
{
    const SelfTestFolders first = prepareSelfTestRun(app, given, {10, 20});
    const SelfTestFolders second = prepareSelfTestRun(app, given, {11, 20});
    EXPECT_NE(first.runFolder, second.runFolder);
    EXPECT_TRUE(fs::exists(first.dataFolder / "HardDisk.img"));
    EXPECT_TRUE(fs::exists(second.dataFolder / "HardDisk.img"));

    // A left-over disk of the same name (same process and tick) gives way to a fresh one.
    testsupport::writeFile(first.dataFolder / "HardDisk.img", {1, 2, 3});
    // Repeating {10, 20} leads back to the first run's folder, so existing folders must be
    // accepted. The three bytes written above could not hold CPROBE.COM, so finding it proves the
    // disk was rebuilt.
    prepareSelfTestRun(app, given, {10, 20});
    EXPECT_EQ(readDosFile(readBytes(first.dataFolder / "HardDisk.img"), "C:\\CPROBE.COM"), kCtrlProbe);
}

struct SetUpFault {
    const char* name;
    // Runs after both folders exist and before the set-up, and spoils one of them.
    std::function<void(const fs::path& app, const fs::path& given)> inject;
    const char* message;         // what the failure text contains
    bool reportedInGivenFolder;  // else on standard error
};

TEST_F(SelfTestSetUp, EveryFailureIsReportedWhereTheRunWasToGoAndGivesNoFolders)
{
    const RunStamp stamp{7, 9};
    // A path is blocked by putting the wrong kind of entry there: a file where create_directories
    // needs a folder, or a folder where the disk file goes. This works because the stamp {7, 9}
    // makes the name run-7-9 known beforehand.
    const std::vector<SetUpFault> faults = {
        {"no C: template", [](const fs::path& a, const fs::path&) { fs::remove(a / "assets/dos/system20.img"); },
         "file_size", true},
        {"a probe missing beside the program", [](const fs::path& a, const fs::path&) { fs::remove(a / "CPROBE.COM"); },
         "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.", true},
        {"the run folder cannot be made",
         [](const fs::path&, const fs::path& g) { testsupport::writeFile(g / "run-7-9", {0}); }, "create_directories",
         true},
        {"the given folder cannot be made",
         [](const fs::path&, const fs::path& g) {
             // The loop has already made this a folder, so it must go before a file can take its
             // name. With a file there, failure.txt has no folder to go in, hence standard error.
             fs::remove_all(g);
             testsupport::writeFile(g, {0});
         },
         "create_directories", false},
        {"the disk cannot be written",
         [](const fs::path&, const fs::path& g) {
             fs::create_directories(g / "run-7-9" / fs::path(u8"Machine caf\u00E9") / "HardDisk.img");
         },
         kSmokeDiskNotWritten, true},
    };
    for (const SetUpFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A fresh copy for each fault, since the injections delete files and would otherwise
        // affect the following cases.
        testsupport::TempDir scratch;
        const fs::path faultApp = scratch / "app";
        const fs::path faultGiven = scratch / "given";
        fs::copy(app, faultApp, fs::copy_options::recursive);
        fs::create_directories(faultGiven);
        fault.inject(faultApp, faultGiven);

        ErrorCapture errors;
        EXPECT_FALSE(setUpSelfTestRun(faultApp, faultGiven, stamp, errors.file()).has_value());
        const std::string reported = fault.reportedInGivenFolder ? readText(faultGiven / "failure.txt") : errors.text();
        EXPECT_NE(reported.find(fault.message), std::string::npos) << reported;
        EXPECT_EQ(reported.back(), '\n');
        // The first line feed being the last character means exactly one line: in "abc" plus a
        // line feed it is at 3 and the size is 4.
        EXPECT_EQ(reported.find('\n'), reported.size() - 1) << "one line";
        if (fault.reportedInGivenFolder) {
            EXPECT_EQ(errors.text(), "");
        }
    }
}

TEST(SetUpFailure, GoesToFailureTextInTheGivenFolderOrElseToStandardError)
{
    testsupport::TempDir temp;
    ErrorCapture errors;
    EXPECT_EQ(reportSetUpFailure(temp.path(), "Cannot prepare mouse smoke-test disk", errors.file()), 1);
    EXPECT_EQ(readText(temp / "failure.txt"), "Cannot prepare mouse smoke-test disk\n");
    EXPECT_EQ(errors.text(), "");

    // Appending would give the old text followed by the new, so the exact comparison shows that
    // the file was truncated.
    testsupport::writeFile(temp / "failure.txt", {'o', 'l', 'd', '\n', 'x'});
    reportSetUpFailure(temp.path(), "second", errors.file());
    EXPECT_EQ(readText(temp / "failure.txt"), "second\n") << "an earlier file is replaced";

    EXPECT_EQ(reportSetUpFailure(temp / "absent", "no folder", errors.file()), 1);
    EXPECT_EQ(errors.text(), "no folder\n");
    EXPECT_FALSE(fs::exists(temp / "absent"));
}

}  // namespace
