// Read-only views of image files through a file mapping, as C: reads use them.
#include "diskfs/dos_items.h"
#include "diskfs/mapped_image_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(MappedImageFile, ViewsTheWholeFile)
{
    TempDir dir;
    testdisk::TestDisk disk;
    disk.addFile(0, "README.TXT", testdisk::pattern(1500, 6));
    testsupport::writeFile(dir / "c.img", disk.image);
    MappedImageFile file(dir / "c.img");
    // The size check has to come first: std::equal below reads as many bytes from the view as the
    // disk image has.
    ASSERT_EQ(file.view().size(), disk.image.size());
    EXPECT_TRUE(std::equal(disk.image.begin(), disk.image.end(), file.view().begin()));
    EXPECT_EQ(readDosFile(file.view(), "C:\\README.TXT"), testdisk::pattern(1500, 6));

    testsupport::writeFile(dir / "empty.img", {});
    // Operating systems refuse to map zero bytes, so an empty file needs its own path to an empty
    // view.
    EXPECT_TRUE(MappedImageFile(dir / "empty.img").view().empty());
}

TEST(MappedImageFile, RefusesLikeImageLoading)
{
    TempDir dir;
    testsupport::writeFile(dir / "huge.img", {});
    // One byte over 512 MB (512 * 1024 * 1024 = 536,870,912), the smallest size that must be
    // refused.
    fs::resize_file(dir / "huge.img", 536'870'913);
    try {
        MappedImageFile file(dir / "huge.img");
        ADD_FAILURE() << "mapped an image over 512 MB";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Images larger than 512 MB are not supported by this PC/XT configuration.");
    }
    try {
        MappedImageFile file(dir / "missing.img");
        ADD_FAILURE() << "mapped a missing image";
    } catch (const fs::filesystem_error& error) {
        // The full wording of a filesystem_error depends on the platform, so only the name of the
        // failing call, file_size, is looked for.
        EXPECT_NE(std::string(error.what()).find("file_size"), std::string::npos) << error.what();
    }
}
