// pcrun from its command line, on our test ROM and boot floppy (native build: the
// test starts the program through a POSIX shell).
#ifndef _WIN32
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

using Result = testsupport::ShellResult;

// Gives each test its own folder with the ROM files and a boot floppy. pcrun writes to images in
// place, so a guest's changes stay within one test.
class PcrunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto rom = testsupport::readFile(testsupport::testAsm("machine_test_rom"));
        testsupport::writeFile(dir_ / "glabios.rom", rom);
        testsupport::writeFile(dir_ / "vxtx.bin", std::vector<unsigned char>(16, 0xCB));
        // 720 sectors of 512 bytes (360 KB), with the boot program at the start and zeros after
        // it.
        std::vector<unsigned char> floppy(368640, 0);
        auto boot = testsupport::readFile(testsupport::testAsm("machine_test_boot"));
        std::copy(boot.begin(), boot.end(), floppy.begin());
        testsupport::writeFile(dir_ / "a.img", floppy);
    }

    // The arguments reach the shell as they are, so callers quote file names with path. Standard
    // error is joined to the output, which lets failed checks print both.
    Result pcrun(const std::string& args)
    {
        return testsupport::runShell("'" + (testsupport::binaryDir() / "tools/pcrun/pcrun").string() + "' --rom-dir '" +
                                     dir_.path().string() + "' " + args + " 2>&1");
    }

    std::string path(const char* name) { return "'" + (dir_ / name).string() + "'"; }

    static uint32_t le32(const std::vector<unsigned char>& bytes, size_t at)
    {
        // Only the top byte needs the cast: shifted by 24 as an int, 0x80 or more would reach the
        // sign bit.
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }

    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(PcrunTest, BootsWaitsTypesAndWritesItsFiles)
{
    // The drive and --wav stand before the first action, since BadUsageExitsTwo expects status 2
    // when they follow --run.
    Result r = pcrun("--a " + path("a.img") + " --boot a --wav " + path("audio.wav") +
                     " --wait-text 'WRITE OK' --type 'a:\\n{Enter}' --run 0.5 --screen "
                     "--mouse 5,-3,1 --run 0.2 --screen --png " +
                     path("frame.png") + " --stats");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("BOOT SECTOR OK"), std::string::npos);
    // Each release code is the press code plus 0x80, as in 1E 9E for a. The colon needs Shift held
    // around its key: 2A 27 A7 AA.
    EXPECT_NE(r.output.find("1E9E2A27A7AA2BAB31B11C9C"), std::string::npos)
        << "typed a, colon, backslash, n, Enter as make/break pairs\n"
        << r.output;
    // After 4D comes the serial mouse packet for 5,-3,1: 6C carries the button and the top two
    // bits of each move, 05 the low six bits of 5, and 3D those of -3 (FD).
    EXPECT_NE(r.output.find("4D6C053D"), std::string::npos) << "identification then one packet\n" << r.output;
    EXPECT_NE(r.output.find("speed:"), std::string::npos);
    auto png = testsupport::readFile(dir_ / "frame.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto wav = testsupport::readFile(dir_ / "audio.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, and the data size at 40 leaves out the 44-byte
    // header.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8) << "sizes patched at the end";
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    EXPECT_EQ((wav.size() - 44) % 1600, 0u) << "whole frames of 800 samples";
    auto image = testsupport::readFile(dir_ / "a.img");
    EXPECT_EQ(std::string(image.begin() + 512, image.begin() + 532), "WRITTEN BY THE GUEST")
        << "images are used in place";
}

TEST_F(PcrunTest, TimedOutWaitPrintsTheScreenAndExitsOne)
{
    // Status 1 stands for a wait that ran out, apart from the 2 expected for bad usage and
    // unusable files.
    Result r = pcrun("--timeout 0.5 --wait-text 'NEVER SHOWN' --screen");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("NO BOOT DISK"), std::string::npos) << r.output;
}

TEST_F(PcrunTest, BadUsageExitsTwo)
{
    for (const char* args : {"",
                             "--run",
                             "--run -1",
                             "--bogus",
                             "--readonly d --run 1",
                             "--mouse 1,2 --run 1",
                             "--run 1 --a x.img",
                             "--boot b --run 1",
                             "--mouse 99999999999,0,0",
                             "--mouse 32768,0,0",
                             "--mouse 0,-32769,0",
                             "--mouse 1,2,4",
                             "--mouse 1,2,-1",
                             "--mouse 1,2,1x",
                             "--mouse ,2,1",
                             "--mouse 1,,1",
                             "--mouse ' 1,2,1'",
                             "--type 'dir{Entr}'",
                             "--type '{Enter'",
                             "--run 1 --wav x.wav"}) {
        EXPECT_EQ(pcrun(args).status, 2) << args;
    }
    // The ends of the accepted ranges, right beside the refused 32768, -32769 and button value 4.
    EXPECT_EQ(pcrun("--mouse -32768,32767,3").status, 0);
    EXPECT_EQ(pcrun("--a " + path("absent.img") + " --run 1").status, 2) << "an image that cannot be mounted";
}

// Folders and FIFOs are not files: as an image or a ROM they are refused at once
// (a FIFO would wait forever for a writer).
TEST_F(PcrunTest, FoldersAndFifosAreRefused)
{
    std::filesystem::create_directory(dir_ / "folder.img");
    ASSERT_EQ(mkfifo((dir_ / "fifo.img").c_str(), 0600), 0);
    for (const char* image : {"folder.img", "fifo.img"}) {
        for (const char* drive : {"--a ", "--c "})
            EXPECT_EQ(pcrun(drive + path(image) + " --run 0.1").status, 2) << drive << image;
    }
    testsupport::TempDir roms;
    std::filesystem::create_directory(roms / "glabios.rom");
    ASSERT_EQ(mkfifo((roms / "vxtx.bin").c_str(), 0600), 0);
    Result r = pcrun("--rom-dir '" + roms.path().string() + "' --run 0.1");
    EXPECT_EQ(r.status, 2) << r.output;
    // With a good glabios.rom in place, only the FIFO is left to cause the refusal.
    std::filesystem::remove(roms / "glabios.rom");
    std::filesystem::copy_file(dir_ / "glabios.rom", roms / "glabios.rom");
    EXPECT_EQ(pcrun("--rom-dir '" + roms.path().string() + "' --run 0.1").status, 2);
}

TEST_F(PcrunTest, OutputFilesThatCannotBeWrittenFail)
{
    // /dev/full can be opened but fails writes with "no space left", so these two runs reach write
    // errors; the missing folder below makes the open itself fail.
    EXPECT_EQ(pcrun("--run 0.1 --png /dev/full").status, 2);
    EXPECT_EQ(pcrun("--wav /dev/full --run 0.1").status, 2);
    EXPECT_EQ(pcrun("--wav " + path("no/such/folder.wav") + " --run 0.1").status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

#endif  // _WIN32
