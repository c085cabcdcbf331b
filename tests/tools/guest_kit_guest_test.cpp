// The guest kit the build makes (<build>/guestkit/assets): every file the product reads is
// there (also under Wine, where the Windows tree's kit is found by path); natively, its C:
// boots to the prompt in our machine and passes fsck.fat, the start-up passes install the
// mouse driver (which then loads at boot and answers INT 33h) and the supplied programs
// from it, and the manifests name real packages with the files' digests (pcrun,
// guest-setup, diskfs, fsck.fat and sha256sum through a POSIX shell).
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(GuestKit, HoldsEveryFileTheProductReads)
{
    OXB_REQUIRE_GUEST_KIT();
    const fs::path kit = testsupport::guestKitDir();
    for (const char* name : {"firmware/glabios.rom", "firmware/vxtx.bin", "dos/msdos400.img", "dos/system20.img",
                             "mouse/CTMOUSE.EXE", "mouse/CTMOUSE.TXT", "mouse/COPYING.TXT", "bundled/PACKAGES.TXT",
                             "bundled/RETIRED.TXT", "bundled/MOVED.TXT", "THIRD_PARTY_NOTICES.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(kit / name)) << name;
    }
    for (const char* rom : {"glabios.rom", "vxtx.bin"}) {
        EXPECT_EQ(testsupport::readFile(kit / "firmware" / rom),
                  testsupport::readFile(testsupport::firmwareDir() / rom))
            << rom;
    }
    EXPECT_EQ(fs::file_size(kit / "dos/msdos400.img"), 1474560u);
}

#ifndef _WIN32
using testsupport::runShell;
using testsupport::shellQuote;

std::string q(const fs::path& path)
{
    return shellQuote(path.string());
}

std::vector<std::string> lines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

std::string sha256(const fs::path& file)
{
    return runShell("sha256sum " + q(file) + " | cut -c1-64").output.substr(0, 64);
}

class GuestKitTest : public ::testing::Test {
protected:
    void SetUp() override { kit_ = testsupport::guestKitDir(); }

    // A private copy of the kit's C:.
    fs::path copyOfC()
    {
        const auto copy = dir_ / "c.img";
        fs::copy_file(kit_ / "dos/system20.img", copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    // pcrun on the kit's firmware, booting the image from C:.
    testsupport::ShellResult bootC(const fs::path& image, const std::string& actions)
    {
        return runShell(q(testsupport::binaryDir() / "tools/pcrun/pcrun") + " --rom-dir " + q(kit_ / "firmware") +
                        " --c " + q(image) + " --boot c --timeout 60 " + actions + " 2>&1");
    }

    fs::path kit_;
    testsupport::TempDir dir_;
};

constexpr unsigned kPartitionSector = 63;  // cylinder 0, head 1

unsigned le32(const std::vector<unsigned char>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<unsigned>(bytes[at + 3]) << 24;
}

TEST_F(GuestKitTest, HardDiskIsOneActiveFat16PartitionThatBootsToThePromptAndPassesFsck)
{
    OXB_REQUIRE_GUEST_KIT();
    const auto disk = testsupport::readFile(kit_ / "dos/system20.img");
    constexpr size_t kCylinderBytes = 16 * 63 * 512;
    ASSERT_EQ(disk.size() % kCylinderBytes, 0u) << "16 heads x 63 sectors";
    EXPECT_NEAR(static_cast<double>(disk.size()), 20e6, 1.5e6);
    EXPECT_EQ(disk[446], 0x80) << "active";
    EXPECT_TRUE(disk[446 + 4] == 0x04 || disk[446 + 4] == 0x06) << "FAT16";
    EXPECT_EQ(disk[446 + 5], 15) << "ends at the last head";
    EXPECT_EQ(disk[446 + 6] & 0x3F, 63) << "and the last sector";
    EXPECT_EQ(le32(disk, 446 + 8), kPartitionSector);
    EXPECT_EQ(le32(disk, 446 + 12), disk.size() / 512 - kPartitionSector);
    EXPECT_EQ(std::vector<unsigned char>(disk.begin() + 462, disk.begin() + 510), std::vector<unsigned char>(48, 0))
        << "one partition only";

    const auto image = copyOfC();
    const auto boot = bootC(image, "--wait-text 'C:\\>' --type 'dir{Enter}' --wait-text 'bytes free' --screen");
    ASSERT_EQ(boot.status, 0) << boot.output;
    for (const char* file : {"KERNEL   SYS", "COMMAND  COM", "AUTOEXEC BAT", "CONFIG   SYS"})
        EXPECT_NE(boot.output.find(file), std::string::npos) << file << "\n" << boot.output;
    EXPECT_EQ(boot.output.find("Enter new date"), std::string::npos) << boot.output;

    const auto volume = dir_ / "volume.img";
    ASSERT_EQ(runShell("dd if=" + q(image) + " of=" + q(volume) + " bs=512 skip=" + std::to_string(kPartitionSector) +
                       " status=none")
                  .status,
              0);
    const auto fsck = runShell("fsck.fat -n " + q(volume) + " 2>&1");
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

// The start-up passes over the kit's C: with the kit's assets, as the product runs them:
// they change it once; at boot AUTOEXEC.BAT starts the driver from C:\OXBMOUSE (its banner
// shows before the kit's CLS), a DOS program's INT 33h reset finds a two-button mouse, a
// second start of the driver finds the mouse services, and the supplied editor is on C:.
TEST_F(GuestKitTest, StartupPassesInstallTheKitsMouseDriverAndProgramsOnItsC)
{
    OXB_REQUIRE_GUEST_KIT();
    const auto setup = q(testsupport::binaryDir() / "tools/guest-setup/guest-setup");
    const auto image = copyOfC();
    const auto prepared = dir_ / "prepared.img";
    const auto first = runShell(setup + " " + q(image) + " " + q(kit_) + " " + q(prepared) + " 2>&1");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_NE(first.output.find("changed"), std::string::npos) << first.output;
    const auto again = runShell(setup + " " + q(prepared) + " " + q(kit_) + " " + q(dir_ / "again.img") + " 2>&1");
    EXPECT_EQ(again.output, "no change\n");

    // The INT 33h probe: resets the driver, prints "DRIVER xxxx BUTTONS xxxx" and waits
    // for mouse input, which a key press cuts short.
    const auto probe = dir_ / "MOUSETST.COM";
    fs::copy_file(testsupport::testAsm("int33_mouse"), probe);
    const auto import = runShell(q(testsupport::binaryDir() / "tools/diskfs/diskfs") + " import " + q(prepared) +
                                 " 'C:\\' " + q(probe) + " 2>&1");
    ASSERT_EQ(import.status, 0) << import.output;

    const auto run = bootC(prepared,
                           "--wait-text 'CuteMouse' --wait-text 'Installed at COM1' "
                           "--wait-text 'C:\\>' --type 'MOUSETST{Enter}' "
                           "--wait-text 'DRIVER FFFF BUTTONS 0002' --type 'q' --wait-text 'MOUSE ABORTED' "
                           "--type 'C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B{Enter}' "
                           "--wait-text 'Mouse services already present' "
                           "--type 'dir C:\\UTILS\\EDITOR{Enter}' --wait-text 'EDIT     EXE' --screen");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(GuestKitTest, ManifestsNamePackagesInTheBundledTreeWithTheFilesDigests)
{
    OXB_REQUIRE_GUEST_KIT();
    const fs::path bundled = kit_ / "bundled";
    for (const char* manifest : {"PACKAGES.TXT", "RETIRED.TXT", "MOVED.TXT"}) {
        const auto bytes = testsupport::readFile(bundled / manifest);
        for (unsigned char c : bytes)
            ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << manifest << ": plain ASCII lines ending in LF";
    }

    // Digests of every supplied file by its DOS name.
    std::multimap<std::string, std::string> digests;
    for (const auto& entry : fs::recursive_directory_iterator(bundled)) {
        if (entry.is_regular_file() && entry.path().parent_path() != bundled)
            digests.emplace(entry.path().filename().string(), sha256(entry.path()));
    }

    int packages = 0;
    for (const auto& line : lines(bundled / "PACKAGES.TXT")) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto slash = line.find('/');
        ASSERT_NE(slash, std::string::npos) << line;
        const std::string category = line.substr(0, slash);
        EXPECT_TRUE(category == "GAMES" || category == "DEV" || category == "NET" || category == "UTILS") << line;
        EXPECT_TRUE(fs::exists(bundled / category / line.substr(slash + 1))) << line;
        ++packages;
    }
    EXPECT_GE(packages, 2);

    int retired = 0;
    for (const auto& line : lines(bundled / "RETIRED.TXT")) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto w = words(line);
        ASSERT_EQ(w.size(), 2u) << line;
        EXPECT_EQ(w[1].rfind("C:\\UTILS\\", 0), 0u) << line;
        const std::string name = w[1].substr(w[1].rfind('\\') + 1);
        bool matches = false;
        for (auto [it, end] = digests.equal_range(name); it != end; ++it)
            matches = matches || it->second == w[0];
        EXPECT_TRUE(matches) << "the retired copy is the supplied " << name << ": " << line;
        ++retired;
    }
    EXPECT_GE(retired, 1);

    for (const auto& line : lines(bundled / "MOVED.TXT")) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto w = words(line);
        ASSERT_EQ(w.size(), 3u) << line;
        EXPECT_EQ(w[0].size(), 64u) << line;
        EXPECT_EQ(w[1].rfind("C:\\UTILS\\GWBASIC\\", 0), 0u) << line;
        ASSERT_EQ(w[2].rfind("C:\\DEV\\GWBASIC\\", 0), 0u) << line;
        std::string source = w[2].substr(3);
        for (char& c : source)
            c = c == '\\' ? '/' : c;
        EXPECT_TRUE(fs::is_regular_file(bundled / source)) << "the new copy is supplied: " << line;
    }
}

#endif  // _WIN32

}  // namespace
