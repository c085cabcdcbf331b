// Imported items as DOS itself sees them on the guest kit's C: (diskfs and pcrun through
// a POSIX shell): a host file named like a DOS device is read as a file, not the device,
// and the deepest folder an import may make is one DOS enters and reads from.
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
namespace {

namespace fs = std::filesystem;
using testsupport::runShell;
using testsupport::shellQuote;

std::string q(const fs::path& path)
{
    return shellQuote(path.string());
}

class DosImportGuest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_ = testsupport::guestKitDir();
        if (kit_.empty())
            return;
        image_ = dir_ / "c.img";
        fs::copy_file(kit_ / "dos/system20.img", image_);
    }

    fs::path hostFile(const std::string& relative, const std::string& text)
    {
        fs::path path = dir_ / "host" / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
        return path;
    }

    testsupport::ShellResult import(const std::string& destination, const fs::path& path)
    {
        return runShell(q(testsupport::binaryDir() / "tools/diskfs/diskfs") + " import " + q(image_) + " " +
                        shellQuote(destination) + " " + q(path) + " 2>&1");
    }

    // Boots C: to its prompt and runs pcrun's actions after it.
    testsupport::ShellResult boot(const std::string& actions)
    {
        return runShell(q(testsupport::binaryDir() / "tools/pcrun/pcrun") + " --rom-dir " + q(kit_ / "firmware") +
                        " --c " + q(image_) + " --boot c --timeout 60 --wait-text 'C:\\>' --type 'cls{Enter}' " +
                        actions + " --screen 2>&1");
    }

    // pcrun's actions that type a command line at the prompt. The shell reads keys again a
    // moment after its last command and the BIOS holds 15 of them, so the rest of a long line
    // waits until the shell has echoed its start.
    static std::string commandLine(const std::string& line)
    {
        constexpr size_t kTypedAhead = 8;
        const std::string start = line.substr(0, kTypedAhead);
        return "--type '" + start + "' --wait-text 'C:\\>" + start + "' --type '" + line.substr(start.size()) +
               "{Enter}' ";
    }

    fs::path kit_;
    fs::path image_;
    testsupport::TempDir dir_;
};

TEST_F(DosImportGuest, HostFilesNamedLikeTheClockDeviceAreTypedAsFiles)
{
    OXB_REQUIRE_GUEST_KIT();
    for (const auto& [name, text] : {std::pair{"CLOCK$", "first-clock-file"},
                                     {"clock$.sys", "second-clock-file"},
                                     {"CLOCK$.DAT", "third-clock-file"}}) {
        const auto imported = import("C:\\", hostFile(name, text));
        ASSERT_EQ(imported.status, 0) << imported.output;
    }
    // Both command lines stay within one 80-column row.
    const auto run = boot(
        "--type 'type CLOCK_{Enter}' --wait-text first-clock-file "
        "--type 'type CLOCK_.SYS{Enter}' --wait-text second-clock-file "
        "--type 'type CLOCK_.DAT{Enter}' --wait-text third-clock-file");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(DosImportGuest, TheDeepestFolderAnImportMakesIsOneDosEnters)
{
    OXB_REQUIRE_GUEST_KIT();
    // 64 characters after C:, the most DOS takes.
    const std::string deepest = "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\L64AAAA.X";
    ASSERT_EQ(deepest.size(), 64u);
    hostFile("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/L64AAAA.X/D.TXT", "inside-the-deepest");
    const auto imported = import("C:\\", dir_ / "host" / "AAAAAAAA");
    ASSERT_EQ(imported.status, 0) << imported.output;

    // Sixteen levels below it are refused and the image file stays as it was.
    std::string sixteen = "SIXTEEN";
    for (int level = 1; level <= 16; ++level)
        sixteen += "/LEVEL" + std::to_string(level);
    hostFile(sixteen + "/LAST.TXT", "never-imported");
    const auto before = testsupport::readFile(image_);
    const auto refused = import("C:\\", dir_ / "host" / "SIXTEEN");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("is too deep for DOS"), std::string::npos) << refused.output;
    EXPECT_EQ(testsupport::readFile(image_), before);

    // Both command lines stay within one 80-column row.
    const auto run = boot(commandLine("type " + deepest + "\\D.TXT") + "--wait-text inside-the-deepest " +
                          commandLine("cls") + commandLine("cd " + deepest) +
                          "--type 'type D.TXT{Enter}' --wait-text 'X>type D.TXT' --wait-text inside-the-deepest");
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
#endif  // _WIN32
