/*
 * Checks the names made for new image files, what is left behind when writing or exporting a file
 * fails, and the exact bytes of blank floppy images. The failure tests arm a host to fail at one
 * kind of call, run a single operation, then compare the thrown message and look at the files on
 * disk. A failed write must leave no new file, and a failed export must keep the old destination
 * and leave no temporary of its own. The floppy test works in memory only.
 */
#include "tests/media/media_store_fixture.h"

#include "host/host_fs.h"
#include "media/blank_floppy.h"
#include "media/durable_files.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

TEST(DurableFiles, UniqueNamesCountUpWithTheProcessId)
{
    StoreRig rig;
    rig.open();
    const std::vector<std::string> prefixes = {"floppy-", "C-before-change-", "zip-"};
    // A braced list is evaluated from left to right, so the sequence numbers follow the index. Its
    // order must match prefixes, as one index is used for both.
    std::vector<fs::path> made = {rig.store->makeUniqueImagePath(L"Media", L"floppy-"),
                                  rig.store->makeUniqueImagePath(L"Backups", L"C-before-change-"),
                                  rig.store->makeUniqueImagePath(L"ImportStaging", L"zip-")};
    unsigned long previous = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        const fs::path& path = made[i];
        // prefix, then three decimal numbers joined by '-', then ".img"
        std::string name = path.filename().string();
        ASSERT_EQ(name.rfind(prefixes[i], 0), 0u) << name;
        ASSERT_EQ(withUniqueNamesHidden(name), prefixes[i] + "N.img") << name;
        // With floppy-17-42-1.img, dropping the 7 characters of the prefix and the 4 of .img
        // leaves 17-42-1. The dashes are at 2 and 5, so 42 is the process id and 1 the sequence
        // number.
        std::string numbers = name.substr(prefixes[i].size(), name.size() - prefixes[i].size() - 4);
        size_t dash1 = numbers.find('-');
        size_t dash2 = numbers.find('-', dash1 + 1);
        EXPECT_EQ(std::stoul(numbers.substr(dash1 + 1, dash2 - dash1 - 1)),
                  static_cast<unsigned long>(platformMediaHost().processId()));
        unsigned long sequence = std::stoul(numbers.substr(dash2 + 1));
        // Zero stands for no earlier name, so the first is not compared. The next ones must rise
        // by one although folder and prefix differ, which means one counter serves them all.
        if (previous) {
            EXPECT_EQ(sequence, previous + 1);
        }
        previous = sequence;
        EXPECT_FALSE(fs::exists(path));  // a name creates nothing
    }
    EXPECT_EQ(made[0].parent_path(), rig.data / "Media");
    EXPECT_EQ(made[2].parent_path(), rig.data / "ImportStaging");
}

TEST(DurableFiles, NewFileFlushedFailures)
{
    testsupport::TempDir temp;
    FaultyHost host(platformMediaHost());
    const std::vector<uint8_t> bytes = testdisk::pattern(5000, 3);
    struct Row {
        HostCall call;
        HostFault fault;
        const char* message;
    };
    const Row rows[] = {
        {HostCall::Create, HostFault::Fail, mediatext::kUpdateNotCreated},
        {HostCall::Write, HostFault::Fail, mediatext::kUpdateNotSaved},
        {HostCall::Write, HostFault::ShortWrite, mediatext::kUpdateNotSaved},
        {HostCall::Write, HostFault::DiskFull, mediatext::kUpdateNotSaved},
        {HostCall::Flush, HostFault::Fail, mediatext::kUpdateNotSaved},
        {HostCall::Close, HostFault::Fail, mediatext::kUpdateNotSaved},
    };
    int n = 0;
    for (const Row& row : rows) {
        // A new name for each row keeps a file left by one failure from making the next row fail
        // at its creation.
        fs::path path = temp / ("f" + std::to_string(++n));
        host.arm(row.call, 1, row.fault);
        EXPECT_EQ(testdisk::thrown([&] { writeNewFileFlushed(host, path, bytes); }), row.message);
        EXPECT_FALSE(fs::exists(path));
    }
    fs::path good = temp / "good";
    // The same host is used without being reset, so this also shows that an armed fault does not
    // stay in force once it has struck.
    writeNewFileFlushed(host, good, bytes);
    EXPECT_EQ(testsupport::readFile(good), bytes);
    // An existing file is never written into.
    EXPECT_EQ(testdisk::thrown([&] { writeNewFileFlushed(host, good, {1, 2}); }), mediatext::kUpdateNotCreated);
    EXPECT_EQ(testsupport::readFile(good), bytes);
}

TEST(DurableFiles, ExportKeepsTheDestinationOnFailure)
{
    struct Row {
        HostCall call;
        const char* message;
        bool temporaryLeft;
    };
    const Row rows[] = {
        {HostCall::Copy, "The backup could not be written. Check disk space and permissions.", false},
        {HostCall::FlushAt, "The backup could not be written. Check disk space and permissions.", false},
        {HostCall::Move, "The completed backup could not be moved into place.", false},
    };
    for (const Row& row : rows) {
        StoreRig rig;
        rig.open();
        const fs::path destination = rig.temp / "saved.img";
        testsupport::writeFile(destination, {'o', 'l', 'd'});
        rig.host.arm(row.call, 1);
        EXPECT_EQ(testdisk::thrown([&] { rig.store->exportDriveImage(kDriveC, hostWideText(destination)); }),
                  row.message);
        EXPECT_EQ(testsupport::readFile(destination), (std::vector<uint8_t>{'o', 'l', 'd'}));
        // The += of a path appends text without a separator, so with process id 42 this is
        // saved.img.oxbrin-42, next to the destination.
        fs::path temporary = destination;
        temporary += ".oxbrin-" + std::to_string(platformMediaHost().processId());
        EXPECT_EQ(fs::exists(temporary), row.temporaryLeft);
    }
    // A leftover temporary of this process makes the next export fail at the copy.
    StoreRig rig;
    // No fault is armed this time: the copy fails because it must create its target and the
    // temporary's name is taken.
    rig.open();
    fs::path destination = rig.temp / "again.img";
    fs::path temporary = destination;
    temporary += ".oxbrin-" + std::to_string(platformMediaHost().processId());
    testsupport::writeFile(temporary, {'t'});
    EXPECT_EQ(testdisk::thrown([&] { rig.store->exportDriveImage(kDriveA, hostWideText(destination)); }),
              "The backup could not be written. Check disk space and permissions.");
    EXPECT_FALSE(fs::exists(destination));
    // Inside the data folder in another letter case: refused.
    std::string upper = (rig.data / "X.IMG").string();
    // The whole path changes case, so where case matters it names another place; the refusal must
    // come from a comparison that ignores case. The cast is needed because toupper is undefined
    // for negative char values other than EOF.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(testdisk::thrown([&] { rig.store->exportDriveImage(kDriveA, hostWideText(fs::path(upper))); }),
              "Choose an export location outside the active machine folder.");
}

TEST(BlankFloppy, BootSectorAndTables)
{
    DiskImage image = makeBlankFloppyImage(368'640);
    ASSERT_EQ(image.size(), 368'640u);
    // Numbers are stored low byte first. 368,640 bytes are 720 sectors, 0x02D0, hence D0 02 at
    // offset 19. One reserved sector and a table of 2 sectors put the second table at 3 x 512 =
    // 1536.
    const std::vector<std::pair<size_t, std::vector<uint8_t>>> bytes = {{0, {0xEB, 0xFE, 0x90}},
                                                                        {3, {'O', 'X', 'B', 'R', 'I', 'N', ' ', ' '}},
                                                                        {11, {0, 2}},
                                                                        {13, {2}},
                                                                        {14, {1, 0}},
                                                                        {16, {2}},
                                                                        {17, {0x70, 0}},
                                                                        {19, {0xD0, 0x02}},
                                                                        {21, {0xFD}},
                                                                        {22, {2, 0}},
                                                                        {24, {9, 0}},
                                                                        {26, {2, 0}},
                                                                        {510, {0x55, 0xAA}},
                                                                        {512, {0xFD, 0xFF, 0xFF}},
                                                                        {1536, {0xFD, 0xFF, 0xFF}}};
    // Counts the non-zero bytes among those expected. An equal count over the whole image then
    // proves that everything outside the listed offsets is zero.
    size_t nonZero = 0;
    for (const auto& [offset, expected] : bytes) {
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + expected.size()), expected)
            << offset;
        for (uint8_t b : expected)
            nonZero += b != 0;
    }
    EXPECT_EQ(static_cast<size_t>(std::count_if(image.begin(), image.end(), [](uint8_t b) { return b != 0; })),
              nonZero);

    DiskImage small = makeBlankFloppyImage(163'840);
    EXPECT_EQ(small[26], 1);
    EXPECT_EQ(small[24], 8);
    EXPECT_EQ(small[1024], 0xFE);
    // A table takes 9 sectors at this size, so the second one starts at sector 10, byte 5120.
    DiskImage large = makeBlankFloppyImage(1'474'560);
    EXPECT_EQ(std::vector<uint8_t>(large.begin() + 5120, large.begin() + 5123),
              (std::vector<uint8_t>{0xF0, 0xFF, 0xFF}));
    EXPECT_EQ(testdisk::thrown([] { makeBlankFloppyImage(1'000'000); }), "Unsupported blank floppy capacity.");
}

}  // namespace
