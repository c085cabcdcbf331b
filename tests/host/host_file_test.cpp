// The host file layer behind mounted disk images, run natively and under Wine.
#include "host/host_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Lets a unique_ptr own the handle, so a failed ASSERT that leaves the test early still closes the
// file. unique_ptr does not call its deleter on null, so a failed open never reaches
// util_file_close.
struct FileCloser {
    void operator()(HostFile* file) const { util_file_close(file); }
};
using FilePtr = std::unique_ptr<HostFile, FileCloser>;

// A failed open comes back as an empty FilePtr, which callers test before use. The wide string is
// a temporary that lives until the return statement ends, long enough for the open call.
FilePtr openFile(const std::filesystem::path& path, bool writable)
{
    return FilePtr(util_file_open(testsupport::widePath(path).c_str(), writable));
}

std::vector<unsigned char> sector(unsigned char fill)
{
    return std::vector<unsigned char>(512, fill);
}

}  // namespace

TEST(HostFile, NonAsciiPathOpensReadsAndWrites)
{
    TempDir dir;
    auto folder = dir / std::filesystem::path(u8"Machine caf\u00e9");
    std::filesystem::create_directory(folder);
    auto image = folder / std::filesystem::path(u8"disque \u00e9t\u00e9 \u4e2d.img");
    writeFile(image, sector(0x11));

    {
        FilePtr file = openFile(image, true);
        ASSERT_NE(file, nullptr);
        unsigned char buffer[512];
        ASSERT_EQ(util_file_read(file.get(), buffer, 512), 512);
        EXPECT_EQ(buffer[0], 0x11);
        // The read left the position at 512. Going back to 16 puts the five bytes at 16 to 20, so
        // byte 21 below is the first one that must keep its fill.
        ASSERT_EQ(util_file_seek(file.get(), 16, UTIL_SEEK_SET), 0);
        const unsigned char hello[] = {'h', 'e', 'l', 'l', 'o'};
        ASSERT_EQ(util_file_write(file.get(), hello, 5), 5);
        EXPECT_TRUE(util_file_flush(file.get()));
    }
    auto bytes = readFile(image);
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(std::memcmp(&bytes[16], "hello", 5), 0);
    EXPECT_EQ(bytes[21], 0x11);
}

TEST(HostFile, WritableFileCanBeOpenedAgainForReading)
{
    TempDir dir;
    auto image = dir / "shared.img";
    writeFile(image, sector(0x22));

    FilePtr writer = openFile(image, true);
    ASSERT_NE(writer, nullptr);
    const unsigned char marker = 0x99;
    ASSERT_EQ(util_file_write(writer.get(), &marker, 1), 1);
    ASSERT_TRUE(util_file_commit(writer.get()));

    // The writer is still open here, so this open fails if the first one shut out other readers.
    // The commit above has to come first, as the marker must be out of the writer's handle before
    // another handle can read it.
    FilePtr reader = openFile(image, false);
    ASSERT_NE(reader, nullptr) << "a second opener for reading must be allowed";
    unsigned char first = 0;
    ASSERT_EQ(util_file_read(reader.get(), &first, 1), 1);
    EXPECT_EQ(first, 0x99);
}

TEST(HostFile, SeekAndTellPastFourGibibytesAreExact)
{
    TempDir dir;
    auto image = dir / "sparse.img";
    writeFile(image, {});
    // The 64-bit operand keeps the shift from overflowing an int. The result is 5,368,709,123; an
    // offset cut to 32 bits would land at 1,073,741,827 instead, and the tell checks would show
    // it.
    constexpr int64_t kFar = (int64_t{5} << 30) + 3;  // 5 GiB + 3

    FilePtr file = openFile(image, true);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(util_file_seek(file.get(), kFar, UTIL_SEEK_SET), 0);
    EXPECT_EQ(util_file_tell(file.get()), kFar);
    const unsigned char tail[] = {'e', 'n', 'd'};
    ASSERT_EQ(util_file_write(file.get(), tail, 3), 3);
    EXPECT_EQ(util_file_tell(file.get()), kFar + 3);

    ASSERT_EQ(util_file_seek(file.get(), 0, UTIL_SEEK_END), 0);
    EXPECT_EQ(util_file_tell(file.get()), kFar + 3);
    ASSERT_EQ(util_file_seek(file.get(), -3, UTIL_SEEK_END), 0);
    unsigned char back[3] = {};
    ASSERT_EQ(util_file_read(file.get(), back, 3), 3);
    EXPECT_EQ(std::memcmp(back, "end", 3), 0);
    // The last byte of the gap that was never written. back[0] still holds 'e' from the read
    // before, so a zero must come from the file.
    ASSERT_EQ(util_file_seek(file.get(), kFar - 1, UTIL_SEEK_SET), 0);
    ASSERT_EQ(util_file_read(file.get(), back, 1), 1);
    EXPECT_EQ(back[0], 0) << "the hole before the written bytes reads as zeros";
}

TEST(HostFile, ReadOnlyHandleRefusesWrites)
{
    TempDir dir;
    auto image = dir / "ro.img";
    writeFile(image, sector(0x33));

    FilePtr file = openFile(image, false);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(util_file_writable(file.get()));
    const unsigned char byte = 0x44;
    EXPECT_EQ(util_file_write(file.get(), &byte, 1), -1);
    EXPECT_FALSE(util_file_commit(file.get())) << "nothing to commit on a read-only handle";
    file.reset();
    EXPECT_EQ(readFile(image), sector(0x33));
}

TEST(HostFile, FlushAndCommitSucceedOnWritableHandle)
{
    TempDir dir;
    auto image = dir / "rw.img";
    writeFile(image, sector(0));

    FilePtr file = openFile(image, true);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(util_file_writable(file.get()));
    auto data = sector(0x5A);
    ASSERT_EQ(util_file_write(file.get(), data.data(), 512), 512);
    EXPECT_TRUE(util_file_flush(file.get()));
    EXPECT_TRUE(util_file_commit(file.get()));
    // The handle is still open, so the sector must have reached the file through the flush and
    // commit and not through closing.
    EXPECT_EQ(readFile(image), data);
}

TEST(HostFile, ReadAfterWriteAndWriteAfterReadStayInPlace)
{
    TempDir dir;
    auto image = dir / "mixed.img";
    std::vector<unsigned char> bytes(1024);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    writeFile(image, bytes);

    FilePtr file = openFile(image, true);
    ASSERT_NE(file, nullptr);
    unsigned char buffer[4];
    // No seek comes between these three calls, so reads and writes must share one position: the
    // first read covers 0 to 3, the write 4 and 5, and the last read takes byte 6 and leaves the
    // position at 7.
    ASSERT_EQ(util_file_read(file.get(), buffer, 4), 4);
    const unsigned char patch[] = {0xEE, 0xEE};
    ASSERT_EQ(util_file_write(file.get(), patch, 2), 2);  // lands at offset 4
    ASSERT_EQ(util_file_read(file.get(), buffer, 1), 1);  // reads offset 6
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(util_file_tell(file.get()), 7);
    file.reset();
    auto after = readFile(image);
    EXPECT_EQ(after[4], 0xEE);
    EXPECT_EQ(after[5], 0xEE);
    EXPECT_EQ(after[6], 6);
}

TEST(HostFile, MissingFileAndBadArgumentsFail)
{
    TempDir dir;
    EXPECT_EQ(util_file_open(testsupport::widePath(dir / "absent.img").c_str(), false), nullptr);
    EXPECT_EQ(util_file_open(nullptr, true), nullptr);

    auto image = dir / "x.img";
    writeFile(image, sector(1));
    FilePtr file = openFile(image, true);
    ASSERT_NE(file, nullptr);
    unsigned char buffer[1];
    EXPECT_EQ(util_file_read(file.get(), buffer, -1), -1);
    EXPECT_EQ(util_file_write(file.get(), buffer, -1), -1);
    EXPECT_EQ(util_file_seek(file.get(), 0, 1), -1) << "only start and end origins exist";
    // The refused calls must leave the handle usable: this seek still works, and a read at the end
    // gives 0, which keeps end of file apart from the -1 of an error.
    ASSERT_EQ(util_file_seek(file.get(), 0, UTIL_SEEK_END), 0);
    EXPECT_EQ(util_file_read(file.get(), buffer, 1), 0) << "end of file reads nothing";
}
