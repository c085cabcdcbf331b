// PNG files of frames and golden images.
#include "tools/imagefiles/png_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

// The odd 7 by 3 size makes a mix-up of width and height visible. The 21 pixel values are all
// different, from 0 to 20 * 0x0A1B2C = 0xCA1F70.
TEST(PngFile, WrittenImageReadsBackExactly)
{
    testsupport::TempDir dir;
    const uint32_t width = 7, height = 3;
    std::vector<uint32_t> pixels(width * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 0x0A1B2C) & 0xFFFFFF;
    ASSERT_TRUE(imagefiles::writePng(dir / "frame.png", pixels.data(), width, height));

    imagefiles::Image image;
    std::string error;
    ASSERT_TRUE(imagefiles::readPng(dir / "frame.png", image, error)) << error;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.pixels, pixels);
}

TEST(PngFile, RejectsWhatIsNotAPng)
{
    testsupport::TempDir dir;
    // Twelve bytes are more than the eight-byte PNG signature, so this is wrong content and not
    // just a short file.
    testsupport::writeFile(dir / "bad.png", {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0, 0, 0});
    imagefiles::Image image;
    std::string error;
    EXPECT_FALSE(imagefiles::readPng(dir / "bad.png", image, error));
    EXPECT_FALSE(error.empty());
    // Only the result counts here, because error may still hold the text of the call before.
    EXPECT_FALSE(imagefiles::readPng(dir / "absent.png", image, error));
}
