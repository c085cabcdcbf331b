// Classification of Windows paths offered as media, dialog filters, image loading.
#include "diskfs/media_classification.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

const std::wstring kProgram = L"Program file - copy into C:";
const std::wstring kOrdinary = L"Ordinary file - copy into C:";
const std::wstring kZip = L"ZIP archive - import its contents into C:";
const std::wstring kFloppy = L"Raw floppy sector image";
const std::wstring kHardDisk = L"Raw partitioned FAT16 hard disk";
// Used when the ISO 9660 signature is found in the contents; the next text is for files recognised
// by their .iso name alone.
const std::wstring kIsoContent = L"ISO CD-ROM image - this PC/XT backend has no CD-ROM device or guest driver";
const std::wstring kIsoName =
    L"Optical images are unavailable: this PC/XT backend has no CD-ROM device or guest driver";
const std::wstring kUnsupported =
    L"Unsupported or malformed image/archive. Use a raw floppy, partitioned FAT16 disk, or ZIP archive";

// A file of the given size whose first bytes are head (the rest zero, sparse where possible).
fs::path makeFile(const TempDir& dir, const std::string& name, uint64_t size, const std::vector<uint8_t>& head = {},
                  uint64_t headAt = 0)
{
    fs::path path = dir / name;
    // resize_file needs an existing file, so an empty one is created first and then stretched.
    testsupport::writeFile(path, {});
    fs::resize_file(path, size);
    if (!head.empty()) {
        // Opening for both reading and writing keeps the stretched file; opening for output alone
        // would cut it back to zero bytes.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(headAt));
        file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    return path;
}

std::vector<uint8_t> bootSignatureAt510()
{
    std::vector<uint8_t> head(512, 0);
    head[510] = 0x55;
    head[511] = 0xAA;
    return head;
}

}  // namespace

// Many rows satisfy more than one rule, and the expected kind shows which one wins. DISK.IMG has a
// floppy's size and an image extension, but its MZ header makes it a program. tool.com is exactly
// 360 KB and still a program, while notes.txt of the same size is a floppy. GAME.ZIP without a ZIP
// signature is unsupported, but archive.dat with one is an archive.
TEST(MediaClassification, RulesApplyInTheirOrder)
{
    TempDir dir;
    const std::vector<uint8_t> mz = {'M', 'Z'};
    const std::vector<uint8_t> zipLocal = {'P', 'K', 3, 4};
    const std::vector<uint8_t> zipEnd = {'P', 'K', 5, 6};
    // Near misses are covered too. The five letters CD001 at 32,769 end at 32,774, and a file of
    // just that length still counts as ordinary. At 10 MB without a boot signature, .HDD is
    // unsupported but .BIN is ordinary. The name ".img" has no extension in std::filesystem's
    // terms, so it is ordinary as well.
    struct Case {
        fs::path path;
        MediaKind kind;
        std::wstring description;
    } cases[] = {
        {makeFile(dir, "DISK.IMG", 1'474'560, mz), MediaKind::DosFile, kProgram},
        {makeFile(dir, "SETUP.EXE", 10), MediaKind::DosFile, kProgram},
        {makeFile(dir, "setup.exe.", 10), MediaKind::DosFile, kOrdinary},
        {makeFile(dir, "run.Bat", 10), MediaKind::DosFile, kProgram},
        {makeFile(dir, "tool.com", 368'640), MediaKind::DosFile, kProgram},
        {makeFile(dir, "GAME.ZIP", 100), MediaKind::Unsupported, kUnsupported},
        {makeFile(dir, "archive.dat", 100, zipLocal), MediaKind::ZipArchive, kZip},
        {makeFile(dir, "empty.zip", 22, zipEnd), MediaKind::ZipArchive, kZip},
        {makeFile(dir, "DATA.IMG", 40'000, {'C', 'D', '0', '0', '1'}, 32'769), MediaKind::OpticalImage, kIsoContent},
        {makeFile(dir, "short.bin", 32'774, {'C', 'D', '0', '0', '1'}, 32'769), MediaKind::DosFile, kOrdinary},
        {makeFile(dir, "notes.txt", 368'640), MediaKind::FloppyImage, kFloppy},
        {makeFile(dir, "a.vfd", 163'840), MediaKind::FloppyImage, kFloppy},
        {makeFile(dir, "b", 1'228'800), MediaKind::FloppyImage, kFloppy},
        {makeFile(dir, "movie.ISO", 1000), MediaKind::OpticalImage, kIsoName},
        {makeFile(dir, "DISK.HDD", 10 * 1024 * 1024), MediaKind::Unsupported, kUnsupported},
        {makeFile(dir, "DISK.BIN", 10 * 1024 * 1024), MediaKind::DosFile, kOrdinary},
        {makeFile(dir, "big.img", 600 * 1024 * 1024, bootSignatureAt510()), MediaKind::Unsupported, kUnsupported},
        {makeFile(dir, ".img", 100), MediaKind::DosFile, kOrdinary},
        {makeFile(dir, "x.qcow2", 100), MediaKind::Unsupported, kUnsupported},
    };
    for (const Case& c : cases) {
        MediaClassification result = classifyMediaFile(c.path);
        // The path is added to each message because it is the only thing that tells which row
        // failed.
        EXPECT_EQ(result.kind, c.kind) << c.path;
        EXPECT_EQ(result.description, c.description) << c.path;
        EXPECT_EQ(result.byteSize, fs::file_size(c.path)) << c.path;
    }
}

TEST(MediaClassification, FoldersAndHardDisks)
{
    TempDir dir;
    MediaClassification folder = classifyMediaFile(dir.path());
    EXPECT_EQ(folder.kind, MediaKind::WindowsFolder);
    EXPECT_EQ(folder.byteSize, 0u);
    EXPECT_EQ(folder.description, L"Windows folder");

    testdisk::TestDisk disk;
    disk.addFile(0, "README.TXT", {1, 2});
    // A complete disk is needed here: the hard disk kind is given only when the contents validate,
    // as the broken images in the next test show.
    testsupport::writeFile(dir / "c.hdd", disk.image);
    MediaClassification hardDisk = classifyMediaFile(dir / "c.hdd");
    EXPECT_EQ(hardDisk.kind, MediaKind::HardDiskImage);
    EXPECT_EQ(hardDisk.byteSize, disk.image.size());
    EXPECT_EQ(hardDisk.description, kHardDisk);
}

TEST(MediaClassification, Failures)
{
    TempDir dir;
    // Turns the outcome into text. A file that is classified after all yields "(classified)",
    // which matches none of the expected messages.
    auto message = [](const fs::path& path) {
        try {
            classifyMediaFile(path);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("(classified)");
    };
    // 737,280 bytes is the size of a 720 KB floppy, so size alone would accept the file; the QCOW
    // signature turns that into an error instead of a classification.
    EXPECT_EQ(message(makeFile(dir, "qcow.img", 737'280, {'Q', 'F', 'I', 0xFB})),
              "QCOW images are not raw floppy disks.");
    // The boot signature makes this a hard disk candidate, so the empty partition table raises an
    // error. The same size without the signature is merely unsupported in the table above.
    EXPECT_EQ(message(makeFile(dir, "disk.raw", 10 * 1024 * 1024, bootSignatureAt510())),
              "C: has an invalid FAT16 partition.");
    testdisk::TestDisk disk;
    // Byte 7 is the high byte of cluster 3's entry, changed in the first table only.
    disk.image[disk.fatOffset + 7] ^= 1;
    testsupport::writeFile(dir / "broken.img", disk.image);
    EXPECT_EQ(message(dir / "broken.img"), "The two C: allocation tables disagree. Restore a valid backup first.");
    EXPECT_NE(message(dir / "missing.img").find("file_size"), std::string::npos);
}

TEST(MediaClassification, DialogFilters)
{
    using namespace std::string_literals;
    // The expected texts contain embedded zeros, so they need the s suffix, which keeps the full
    // literal; a plain wide literal would be compared only up to its first zero.
    EXPECT_EQ(
        imageDialogFilter(0),
        L"Raw floppy images (*.img;*.ima;*.dsk;*.vfd;*.flp)\0*.img;*.ima;*.dsk;*.vfd;*.flp\0All files (*.*)\0*.*\0\0"s);
    std::wstring hardDisks = imageDialogFilter(1);
    EXPECT_EQ(hardDisks, L"Raw FAT16 hard disks (*.img;*.hdd;*.raw)\0*.img;*.hdd;*.raw\0All files (*.*)\0*.*\0\0"s);
    // Two pairs of description and pattern make four strings, each ended by a zero, and one more
    // zero closes the list.
    EXPECT_EQ(std::count(hardDisks.begin(), hardDisks.end(), L'\0'), 5);
    // An index without a filter of its own still gives a usable list with all files.
    EXPECT_EQ(imageDialogFilter(7), L"All files (*.*)\0*.*\0\0"s);
}

TEST(ImageLoading, WholeFileOrAClearRefusal)
{
    TempDir dir;
    // More than 64 KB, so a read that stops after one block of that size, or a 16-bit length,
    // would show up.
    std::vector<uint8_t> bytes = testdisk::pattern(70'000, 3);
    testsupport::writeFile(dir / "a.img", bytes);
    EXPECT_EQ(readImageFile(dir / "a.img"), bytes);
    testsupport::writeFile(dir / "empty.img", {});
    EXPECT_TRUE(readImageFile(dir / "empty.img").empty());

    fs::path huge = makeFile(dir, "huge.img", 536'870'913);
    try {
        readImageFile(huge);
        ADD_FAILURE() << "loaded an image over 512 MB";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Images larger than 512 MB are not supported by this PC/XT configuration.");
    }
    try {
        readImageFile(dir / "missing.img");
        ADD_FAILURE() << "loaded a missing image";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("file_size"), std::string::npos) << error.what();
    }
}
