// The files a run leaves, compared byte for byte with small expected files written by
// hand: reports, guest.txt and result.json as text mode writes them (CR LF), and a
// capture's bitmap file.
#include "selftest/bmp_file.h"
#include "selftest/run_reports.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;

// Reads the expected bytes from the source tree's golden folder, so a deliberate change of format
// means editing the file there as well.
std::vector<unsigned char> golden(const char* name)
{
    return testsupport::readFile(testsupport::sourceDir() / "tests" / "selftest" / "golden" / name);
}

// Copies the four bytes because header fields start at offsets such as 2 and 10, which are not
// aligned for a uint32_t. The result is in the host's byte order, so it needs a little-endian
// host, and at + 4 must not pass the end of bytes.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(RunFiles, ReportsGuestTextAndResultMatchTheExpectedFiles)
{
    testsupport::TempDir run;
    // The counters all differ, so two fields swapped in the JSON would no longer match the
    // expected file.
    RunSummary summary;
    summary.frames = 1234;
    summary.audioBuffers = 1200;
    summary.nonzeroPcm = 56789;
    summary.audioDrops = 0;
    summary.scanEvents = 98;
    summary.dpiLayouts = 5;
    struct File {
        const char* name;
        std::string bytes;
    };
    // The guest text has trailing blanks and a last row of nothing but blanks; a writer that
    // trimmed rows would fail here.
    const File files[] = {
        {run_file::kMediaWindow, reportText(run_report::kMediaWindow)},
        {run_file::kResult, resultJsonText(summary)},
        {run_file::kGuestText, textModeText("C:\\>type UI.TXT   \nUI_WINDOW_OK      \n                  \n")},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        // An earlier, longer file of the name is replaced whole.
        testsupport::writeFile(run / file.name, std::vector<unsigned char>(4096, 'x'));
        // Stops the test on a failed write; the comparison below would otherwise judge the 4096
        // filler bytes.
        ASSERT_TRUE(writeRunFile(run.path(), file.name, file.bytes));
        EXPECT_EQ(testsupport::readFile(run / file.name), golden(file.name));
    }
    // A missing folder is reported by the return value and is not created.
    EXPECT_FALSE(writeRunFile(run / "absent", "report.txt", "x")) << "a folder that is not there";
}

TEST(RunFiles, ReportsAreOneLineAndTheCtrlReportIsNamedByTheProcessor)
{
    for (const char* line : {run_report::kMediaWindow, run_report::kRemoteInput, run_report::kMouseWindow,
                             run_report::kCtrlWindow, run_report::kCpuWindow, run_report::kHeldControl}) {
        const std::string text = reportText(line);
        EXPECT_EQ(text, std::string(line) + "\r\n");
        // The first line feed is also the last character, so the report constant holds no line
        // break of its own.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << line;
    }
    EXPECT_EQ(ctrlReportName(ProcessorModel::Cpu8088), "8088-ctrl-window.txt");
    EXPECT_EQ(ctrlReportName(ProcessorModel::Cpu80486), "80486-ctrl-window.txt");
}

TEST(RunFiles, CaptureBitmapMatchesTheExpectedFile)
{
    // Alpha bytes 00, 7F, 80 and FF are mixed in, so the expected file also settles what becomes
    // of each pixel's top byte.
    const uint32_t pixels[] = {0xFF112233, 0x00000000, 0x80ABCDEF, 0x00FFFFFF, 0xFF000001, 0x7F010203};
    const std::vector<uint8_t> bytes = bmpFileBytes(3, 2, pixels);
    const auto expected = golden("capture-3x2.bmp");
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);
}

TEST(RunFiles, CaptureOfAFullClientAreaHasItsSizeAndANegativeHeight)
{
    const std::vector<uint32_t> pixels(1280 * 900, 0xFF203040);
    const std::vector<uint8_t> bytes = bmpFileBytes(1280, 900, pixels.data());
    // 1280 x 900 pixels of 4 bytes make 4,608,000, and the headers add 54.
    ASSERT_EQ(bytes.size(), 4'608'054u);
    EXPECT_EQ(le32(bytes, 2), 4'608'054u) << "file size";
    EXPECT_EQ(le32(bytes, 10), 54u) << "pixel offset";
    EXPECT_EQ(static_cast<int32_t>(le32(bytes, 18)), 1280);
    // A negative height in a bitmap header means the top row comes first, so the pixel at offset
    // 54 is the top left one.
    EXPECT_EQ(static_cast<int32_t>(le32(bytes, 22)), -900) << "rows from the top";
    EXPECT_EQ(le32(bytes, 54), 0xFF203040u);
    EXPECT_EQ(le32(bytes, bytes.size() - 4), 0xFF203040u);
}

}  // namespace
