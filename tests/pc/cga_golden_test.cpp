// Golden frames of the colour adapter: the test card program draws each mode through the
// processor, and the picture must equal the committed PNG that a person has checked.
// A picture that differs (or has no PNG yet) is written to <build>/golden/NAME-actual.png.
#include "pc/bus.h"
#include "tests/pc/cga_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tools/imagefiles/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using cgatest::CgaRig;

constexpr uint32_t kCardBase = 0x10000;  // the card runs at 1000:0000
constexpr uint32_t kResetVector = 0xFFFF0;
constexpr uint8_t kJumpToCard[] = {0xEA, 0x00, 0x00, 0x00, 0x10};  // jmp 1000:0000
constexpr uint32_t kCardSelect = 0x0500;
constexpr uint32_t kCardDone = 0x0501;
constexpr uint8_t kDoneMark = 0xA5;

constexpr uint64_t kLongestCardClocks = 20000000;
constexpr uint64_t kSliceClocks = 100000;

struct Card {
    const char* name;
    uint8_t number;
};

const Card kCards[] = {
    {"cga_text80", 0},        {"cga_text40_blink", 1}, {"cga_320_palette0_blue", 2}, {"cga_320_palette1_bright", 3},
    {"cga_320_burst_off", 4}, {"cga_640_yellow", 5},
};

void expect_golden(const std::string& name, const std::vector<uint32_t>& picture, uint32_t width, uint32_t height)
{
    const std::filesystem::path golden = testsupport::sourceDir() / "tests" / "pc" / "golden" / (name + ".png");
    const std::filesystem::path actual = testsupport::binaryDir() / "golden" / (name + "-actual.png");
    imagefiles::Image expected;
    std::string error;
    const bool loaded = imagefiles::readPng(golden, expected, error);
    if (loaded && expected.width == width && expected.height == height && expected.pixels == picture) {
        std::error_code ignored;
        std::filesystem::remove(actual, ignored);
        return;
    }
    std::filesystem::create_directories(actual.parent_path());
    ASSERT_TRUE(imagefiles::writePng(actual, picture.data(), width, height)) << actual;
    if (!loaded) {
        ADD_FAILURE() << "no golden frame " << golden << " (" << error << "); this picture is in " << actual;
        return;
    }
    std::string where = "size " + std::to_string(expected.width) + "x" + std::to_string(expected.height) +
                        " expected, " + std::to_string(width) + "x" + std::to_string(height) + " drawn";
    if (expected.width == width && expected.height == height) {
        const auto first = std::mismatch(picture.begin(), picture.end(), expected.pixels.begin()).first;
        const auto index = static_cast<uint32_t>(first - picture.begin());
        where = "first difference at " + std::to_string(index % width) + "," + std::to_string(index / width);
    }
    ADD_FAILURE() << "picture differs from " << golden << ": " << where << "; this picture is in " << actual;
}

TEST(CgaGoldenFrames, TestCardInEveryMode)
{
    const std::vector<unsigned char> program = testsupport::readFile(testsupport::testAsm("cga_test_card"));
    ASSERT_FALSE(program.empty());
    for (const Card& card : kCards) {
        SCOPED_TRACE(card.name);
        CgaRig rig;
        for (size_t i = 0; i < program.size(); ++i) {
            bus_mem_write(kCardBase + static_cast<uint32_t>(i), program[i]);
        }
        for (size_t i = 0; i < sizeof kJumpToCard; ++i) {
            bus_mem_write(kResetVector + static_cast<uint32_t>(i), kJumpToCard[i]);
        }
        bus_mem_write(kCardSelect, card.number);
        bus_mem_write(kCardDone, 0);
        while (bus_mem_read(kCardDone) != kDoneMark && rig.now() < kLongestCardClocks) {
            rig.run(kSliceClocks);
        }
        ASSERT_EQ(bus_mem_read(kCardDone), kDoneMark) << "the test card did not finish";
        // On to two frames after the next odd blink flip: cursor shown, blinking characters
        // hidden, and the text screen and every graphics line drawn since the card finished.
        uint64_t flip = cgatest::kBlinkClocks;
        while (flip < rig.now()) {
            flip += 2 * cgatest::kBlinkClocks;
        }
        rig.run(flip + 2 * cgatest::kFrameClocks - rig.now());
        expect_golden(card.name, rig.picture(), rig.width(), rig.height());
    }
}

}  // namespace
