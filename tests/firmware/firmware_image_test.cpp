// The two firmware images as the build assembles them: sizes, the fixed addresses that
// programs rely on, and the disk ROM's option-ROM header. Needs no machine.
#include "pc/cga_font.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace {

constexpr std::size_t kBiosSize = 8192;
constexpr std::uint32_t kBiosBase = 0xFE000;  // F000:E000
constexpr std::size_t kMaxDiskRomSize = 2048;

// Offset in the BIOS image of F000:offset.
std::size_t biosOffset(std::uint16_t offset)
{
    return 0xF0000u + offset - kBiosBase;
}

std::vector<unsigned char> bios()
{
    return testsupport::readFile(testsupport::firmwareDir() / "glabios.rom");
}
std::vector<unsigned char> diskRom()
{
    return testsupport::readFile(testsupport::firmwareDir() / "vxtx.bin");
}

std::vector<unsigned char> glyph(const std::vector<unsigned char>& rom, int code)
{
    const std::size_t at = biosOffset(0xFA6E) + static_cast<std::size_t>(code) * 8;
    return {rom.begin() + static_cast<std::ptrdiff_t>(at), rom.begin() + static_cast<std::ptrdiff_t>(at + 8)};
}

TEST(FirmwareImage, BiosIsExactly8KWithResetJumpAndModelByte)
{
    const auto rom = bios();
    ASSERT_EQ(rom.size(), kBiosSize);

    // F000:FFF0 holds a far jump to the POST entry at its customary F000:E05B.
    const std::size_t reset = biosOffset(0xFFF0);
    EXPECT_EQ(rom[reset], 0xEA);
    EXPECT_EQ(rom[reset + 1] | rom[reset + 2] << 8, 0xE05B);
    EXPECT_EQ(rom[reset + 3] | rom[reset + 4] << 8, 0xF000);

    EXPECT_EQ(rom[biosOffset(0xFFFE)], 0xFE);  // PC/XT model byte
}

TEST(FirmwareImage, DisketteParametersAtTheirCustomaryAddress)
{
    const auto rom = bios();
    ASSERT_EQ(rom.size(), kBiosSize);
    const std::size_t table = biosOffset(0xEFC7);
    EXPECT_EQ(rom[table + 3], 2);   // 512-byte sectors
    EXPECT_EQ(rom[table + 4], 18);  // sectors per track of the 1.44 MB drive it reports
}

TEST(FirmwareImage, FontAtFA6EHoldsTheAdaptersShapes)
{
    const auto rom = bios();
    ASSERT_EQ(rom.size(), kBiosSize);

    // Every shape the colour adapter shows for 0x00-0x7F, so text looks the same in graphics.
    for (int code = 0; code < 0x80; ++code) {
        const auto adapter = cga_font.begin() + code * CGA_GLYPH_ROWS;
        EXPECT_EQ(glyph(rom, code), std::vector<unsigned char>(adapter, adapter + CGA_GLYPH_ROWS))
            << "character 0x" << std::hex << code;
    }
}

TEST(FirmwareImage, PrintableShapesAreDistinct)
{
    // Reading a character back in graphics modes matches the cell against these shapes,
    // so two printable characters must never share one.
    const auto rom = bios();
    ASSERT_EQ(rom.size(), kBiosSize);
    std::set<std::vector<unsigned char>> seen;
    for (int code = 0x21; code <= 0x7E; ++code) {
        const auto shape = glyph(rom, code);
        EXPECT_NE(shape, std::vector<unsigned char>(8, 0)) << "character 0x" << std::hex << code << " is blank";
        EXPECT_TRUE(seen.insert(shape).second) << "character 0x" << std::hex << code << " repeats a shape";
    }
}

TEST(FirmwareImage, DiskRomHasAnOptionRomHeader)
{
    const auto rom = diskRom();
    ASSERT_GE(rom.size(), 512u);
    ASSERT_LE(rom.size(), kMaxDiskRomSize);
    EXPECT_EQ(rom[0], 0x55);
    EXPECT_EQ(rom[1], 0xAA);
    EXPECT_EQ(static_cast<std::size_t>(rom[2]) * 512, rom.size());  // length in 512-byte blocks

    // Offset 3 is the entry the BIOS calls: a jump that stays inside the image.
    std::size_t target = 0;
    if (rom[3] == 0xEB)
        target = 5 + static_cast<std::size_t>(static_cast<std::int8_t>(rom[4]));
    else if (rom[3] == 0xE9)
        target = static_cast<std::uint16_t>(6 + (rom[4] | rom[5] << 8));
    else
        FAIL() << "no jump at offset 3";
    EXPECT_GE(target, 5u);
    EXPECT_LT(target, rom.size());
}

}  // namespace
