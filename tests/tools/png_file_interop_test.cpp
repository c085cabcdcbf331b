// Our PNG files as ImageMagick reads them, and ImageMagick's (filtered) PNG files as we read them.
#include "tests/support/temp_dir.h"
#include "tools/imagefiles/png_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PngFileInterop, ImageMagickAgreesBothWays)
{
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick runs on the Linux side only";
#else
    testsupport::TempDir dir;
    std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    ASSERT_TRUE(imagefiles::writePng(dir / "ours.png", pixels.data(), 3, 2));
    // Re-encoded by ImageMagick with adaptive row filters.
    std::string command = "convert '" + (dir / "ours.png").string() + "' -define png:color-type=2 -quality 95 '" +
                          (dir / "theirs.png").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    imagefiles::Image image;
    std::string error;
    ASSERT_TRUE(imagefiles::readPng(dir / "theirs.png", image, error)) << error;
    EXPECT_EQ(image.pixels, pixels);
#endif
}
