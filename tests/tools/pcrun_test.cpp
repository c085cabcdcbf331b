// pcrun from its command line, on our test ROM and boot floppy (native build: the
// test starts the program through a POSIX shell).
#ifndef _WIN32
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Result = testsupport::ShellResult;

class PcrunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto rom = testsupport::readFile(testsupport::testAsm("machine_test_rom"));
        testsupport::writeFile(dir_ / "glabios.rom", rom);
        testsupport::writeFile(dir_ / "vxtx.bin", std::vector<unsigned char>(16, 0xCB));
        std::vector<unsigned char> floppy(368640, 0);
        auto boot = testsupport::readFile(testsupport::testAsm("machine_test_boot"));
        std::copy(boot.begin(), boot.end(), floppy.begin());
        testsupport::writeFile(dir_ / "a.img", floppy);
    }

    Result pcrun(const std::string& args)
    {
        return testsupport::runShell("'" + (testsupport::binaryDir() / "tools/pcrun/pcrun").string() + "' --rom-dir '" +
                                     dir_.path().string() + "' " + args + " 2>&1");
    }

    std::string path(const char* name) { return "'" + (dir_ / name).string() + "'"; }

    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(PcrunTest, BootsWaitsTypesAndWritesItsFiles)
{
    Result r = pcrun("--a " + path("a.img") + " --boot a --wait-text 'WRITE OK' --type 'ab\\r' --run 0.5 --screen "
                     "--mouse 5,-3,1 --run 0.2 --screen --png " + path("frame.png") + " --wav " + path("audio.wav") +
                     " --stats");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("BOOT SECTOR OK"), std::string::npos);
    EXPECT_NE(r.output.find("1E9E30B01C9C"), std::string::npos) << "typed a, b, Enter as make/break pairs\n" << r.output;
    EXPECT_NE(r.output.find("4D6C053D"), std::string::npos) << "identification then one packet\n" << r.output;
    EXPECT_NE(r.output.find("speed:"), std::string::npos);
    auto png = testsupport::readFile(dir_ / "frame.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto wav = testsupport::readFile(dir_ / "audio.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    auto image = testsupport::readFile(dir_ / "a.img");
    EXPECT_EQ(std::string(image.begin() + 512, image.begin() + 532), "WRITTEN BY THE GUEST") << "images are used in place";
}

TEST_F(PcrunTest, TimedOutWaitPrintsTheScreenAndExitsOne)
{
    Result r = pcrun("--timeout 0.5 --wait-text 'NEVER SHOWN' --screen");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("NO BOOT DISK"), std::string::npos) << r.output;
}

TEST_F(PcrunTest, BadUsageExitsTwo)
{
    for (const char* args : {"", "--run", "--run -1", "--bogus", "--readonly d --run 1", "--mouse 1,2 --run 1",
                             "--run 1 --a x.img", "--boot b --run 1"}) {
        EXPECT_EQ(pcrun(args).status, 2) << args;
    }
    EXPECT_EQ(pcrun("--a " + path("absent.img") + " --run 1").status, 2) << "an image that cannot be mounted";
}

#endif  // _WIN32
