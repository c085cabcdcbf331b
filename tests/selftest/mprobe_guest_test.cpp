// The mouse probe (selftest/probes/mprobe.asm) in our emulated PC on the guest kit's C: with its
// mouse driver: it reports the motion and both buttons that pcrun's serial mouse sends,
// passes only after seeing them all, and says so when no driver is loaded.
#ifndef _WIN32
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::runShell;
using testsupport::shellQuote;

std::string q(const fs::path& path)
{
    return shellQuote(path.string());
}

class MouseProbe : public ::testing::Test {
protected:
    // A copy of the kit's C: with MPROBE.COM in its root, and the mouse driver started
    // from AUTOEXEC.BAT when `withDriver` (the product's start-up passes put it there).
    fs::path prepareC(bool withDriver)
    {
        const fs::path kit = testsupport::guestKitDir();
        fs::path image = dir_ / "c.img";
        fs::copy_file(kit / "dos/system20.img", image, fs::copy_options::overwrite_existing);
        if (withDriver) {
            const fs::path prepared = dir_ / "prepared.img";
            const auto setup = runShell(q(testsupport::binaryDir() / "tools/guest-setup/guest-setup") + " " + q(image) +
                                        " " + q(kit) + " " + q(prepared) + " 2>&1");
            EXPECT_EQ(setup.status, 0) << setup.output;
            image = prepared;
        }
        const fs::path probe = dir_ / "MPROBE.COM";
        fs::copy_file(testsupport::binaryDir() / "MPROBE.COM", probe, fs::copy_options::overwrite_existing);
        const auto import = runShell(q(testsupport::binaryDir() / "tools/diskfs/diskfs") + " import " + q(image) +
                                     " 'C:\\' " + q(probe) + " 2>&1");
        EXPECT_EQ(import.status, 0) << import.output;
        return image;
    }

    // Boots C:, starts the probe and runs the actions; the text screen at the end.
    testsupport::ShellResult runProbe(const fs::path& image, const std::string& actions)
    {
        return runShell(q(testsupport::binaryDir() / "tools/pcrun/pcrun") + " --rom-dir " +
                        q(testsupport::guestKitDir() / "firmware") + " --c " + q(image) +
                        " --boot c --timeout 60 --wait-text 'C:\\>' --type 'mprobe{Enter}' " + actions +
                        " --screen 2>&1");
    }

    testsupport::TempDir dir_;
};

TEST_F(MouseProbe, SeesMotionAndBothButtonsThroughTheDriver)
{
    OXB_REQUIRE_GUEST_KIT();
    const fs::path image = prepareC(true);
    const auto run = runProbe(image,
                              "--wait-text MOUSE_READY --mouse 40,-25,0 --run 0.5 --mouse 0,0,1 --run 0.5 "
                              "--mouse 0,0,0 --run 0.5 --mouse 0,0,2 --run 0.5 --mouse 7,3,0 --run 0.5 "
                              "--type '{Esc}' --wait-text MOUSE_PASS");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& screen = run.output;
    const size_t moved = screen.find("X=+40 Y=-25 B=0");
    const size_t left = screen.find("X=+40 Y=-25 B=1");
    const size_t released = screen.find("X=+40 Y=-25 B=0", left);
    const size_t right = screen.find("X=+40 Y=-25 B=2");
    const size_t last = screen.find("X=+47 Y=-22 B=0");
    EXPECT_NE(moved, std::string::npos) << screen;
    EXPECT_NE(left, std::string::npos) << screen;
    EXPECT_NE(released, std::string::npos) << screen;
    EXPECT_NE(right, std::string::npos) << screen;
    EXPECT_NE(last, std::string::npos) << screen;
    EXPECT_TRUE(moved < left && left < released && released < right && right < last) << screen;
}

TEST_F(MouseProbe, FailsWithoutBothButtonsAndSaysWhenThereIsNoDriver)
{
    OXB_REQUIRE_GUEST_KIT();
    const auto partial = runProbe(prepareC(true),
                                  "--wait-text MOUSE_READY --mouse 5,5,1 --run 0.5 --mouse 0,0,0 "
                                  "--run 0.5 --type '{Esc}' --wait-text MOUSE_FAIL");
    EXPECT_EQ(partial.status, 0) << partial.output;
    EXPECT_NE(partial.output.find("X=+5 Y=+5 B=1"), std::string::npos) << partial.output;

    const auto bare = runProbe(prepareC(false), "--wait-text NO_MOUSE_DRIVER");
    EXPECT_EQ(bare.status, 0) << bare.output;
}

}  // namespace
#endif  // _WIN32
