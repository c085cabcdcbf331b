// The self-test's steps on the real main window and guest DOS: from the first prompt
// through pause, the display and window checks and a reset to the run files, the Drives
// and Media window, remote text, keys and Unicode packets, and the mouse probe, in
// process; then the program itself with --smoke through the whole script. A machine that
// cannot start ends the run with its failure text, exit code 1 and no key held.
#ifdef _WIN32
#include "selftest/bmp_file.h"
#include "selftest/run_reports.h"
#include "selftest/run_stamp_win32.h"
#include "selftest/self_test_driver_win32.h"
#include "selftest/self_test_setup.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/window_test_support.h"
#include "ui/main_window_win32.h"
#include "ui/mouse_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SelfTestSteps, FromTheFirstPromptToTheMouseProbe)
{
    OXB_REQUIRE_GUEST_KIT();
    windowtest::ensureGdiplus();
    testsupport::TempDir given;
    const std::optional<SelfTestFolders> folders =
        setUpSelfTestRun(testsupport::binaryDir(), given.path(), currentRunStamp());
    ASSERT_TRUE(folders.has_value());

    MainWindow window(testsupport::binaryDir().wstring(), folders->dataFolder.wstring(), folders->runFolder.wstring());
    SelfTestDriver driver(window, folders->runFolder, SelfTestStep::CheckMouseProbe);
    const int32_t exitCode = window.run(GetModuleHandleW(nullptr), SW_HIDE);

    const fs::path failure = folders->runFolder / run_file::kFailure;
    ASSERT_FALSE(fs::exists(failure)) << fileText(failure);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(driver.script().done());
    EXPECT_GT(fs::file_size(folders->runFolder / run_file::kWindowCapture), kBmpHeaderBytes);
    const std::string guest = fileText(folders->runFolder / run_file::kGuestText);
    EXPECT_NE(guest.find("\r\nUI_WINDOW_OK"), std::string::npos) << guest;
    const std::string result = fileText(folders->runFolder / run_file::kResult);
    EXPECT_TRUE(std::regex_match(result, std::regex(R"(\{"passed":true,"frames":[1-9]\d*,"audioBuffers":[1-9]\d*,)"
                                                    R"("nonzeroPcm":[1-9]\d*,"audioDrops":\d+,"scanEvents":[1-9]\d*,)"
                                                    R"("dpiLayouts":5,"focusRelease":true,"pauseResume":true,)"
                                                    R"("resetPersistence":true,"windowedOnly":true\}\r\n)")))
        << result;
    EXPECT_EQ(fileText(folders->runFolder / run_file::kMediaWindow), reportText(run_report::kMediaWindow));
    EXPECT_EQ(fileText(folders->runFolder / run_file::kRemoteInput), reportText(run_report::kRemoteInput));
    EXPECT_GT(fs::file_size(folders->runFolder / run_file::kRemoteInputCapture), kBmpHeaderBytes);
    EXPECT_EQ(fileText(folders->runFolder / run_file::kMouseWindow), reportText(run_report::kMouseWindow));
    EXPECT_GT(fs::file_size(folders->runFolder / run_file::kMouseInputCapture), kBmpHeaderBytes);
    EXPECT_FALSE(driver.host().osInput().held().any());

    // The mouse trace from the probe on: a release before the clicks, then the moves and
    // clicks the driver took, every line ending in a bare line feed.
    const std::string trace = fileText(folders->runFolder / kMouseTraceFile);
    EXPECT_TRUE(std::regex_match(
        trace, std::regex(R"(((\d+ \d+ driver [01] enabled [01] paused [01] focus [01]|release at [1-9]\d*)\n)+)")))
        << trace;
    EXPECT_LT(trace.find("release at "), trace.find("513 1 driver 1 enabled 1 paused 0 focus 1\n")) << trace;
    for (const char* taken :
         {"512 0 driver 1 enabled 1 paused 0 focus 1\n", "514 0 driver 1 enabled 1 paused 0 focus 1\n",
          "516 2 driver 1 enabled 1 paused 0 focus 1\n", "517 0 driver 1 enabled 1 paused 0 focus 1\n"})
        EXPECT_NE(trace.find(taken), std::string::npos) << taken << trace;
}

// The program itself, as CI and a person run it: the whole script, every file, exit 0.
TEST(SelfTestSteps, TheProgramPassesItsSelfTestAndLeavesEveryFile)
{
    OXB_REQUIRE_GUEST_KIT();
    testsupport::TempDir given;
    windowtest::ChildProcess child;
    ASSERT_TRUE(windowtest::startProgram(windowtest::programPath(), {L"--smoke", given.path().wstring()}, child));
    const int exitCode = child.wait(std::chrono::seconds(240));
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(given.path()))
        runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), 1u);
    const fs::path run = runs.front();
    ASSERT_FALSE(fs::exists(run / run_file::kFailure)) << fileText(run / run_file::kFailure);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(fileText(run / run_file::kResult).rfind("{\"passed\":true,", 0), 0u);
    for (const std::string& name :
         {std::string(run_file::kWindowCapture), std::string(run_file::kGuestText), std::string(run_file::kMediaWindow),
          std::string(run_file::kRemoteInput), std::string(run_file::kRemoteInputCapture),
          std::string(run_file::kMouseWindow), std::string(run_file::kMouseInputCapture),
          std::string(run_file::k386Capture), std::string(run_file::k486Capture), std::string(run_file::kCpuWindow),
          std::string(run_file::kHeldControl), ctrlReportName(ProcessorModel::Cpu8088),
          ctrlReportName(ProcessorModel::Cpu80386), ctrlReportName(ProcessorModel::Cpu80286),
          ctrlReportName(ProcessorModel::Cpu80486)})
        EXPECT_GT(fs::file_size(run / name), 0u) << name;
    EXPECT_EQ(fileText(run / run_file::kCpuWindow), reportText(run_report::kCpuWindow));
    EXPECT_EQ(fileText(run / run_file::kHeldControl), reportText(run_report::kHeldControl));
}

TEST(SelfTestSteps, AMachineThatCannotStartEndsTheRunWithItsFailureText)
{
    OXB_REQUIRE_GUEST_KIT();
    windowtest::ensureGdiplus();
    testsupport::TempDir given;
    const std::optional<SelfTestFolders> folders =
        setUpSelfTestRun(testsupport::binaryDir(), given.path(), currentRunStamp());
    ASSERT_TRUE(folders.has_value());
    // The program's artwork without its firmware: the window opens, the machine cannot.
    testsupport::TempDir app;
    fs::create_directories(app.path() / "assets");
    fs::copy(testsupport::binaryDir() / "assets" / "artwork", app.path() / "assets" / "artwork",
             fs::copy_options::recursive);

    MainWindow window(app.path().wstring(), folders->dataFolder.wstring(), folders->runFolder.wstring());
    SelfTestDriver driver(window, folders->runFolder, SelfTestStep::WriteRunReport);
    EXPECT_EQ(window.run(GetModuleHandleW(nullptr), SW_HIDE), 1);

    EXPECT_EQ(fileText(folders->runFolder / run_file::kFailure).rfind(std::string(kWorkerFailed) + "\n", 0), 0u)
        << fileText(folders->runFolder / run_file::kFailure);
    EXPECT_FALSE(fs::exists(folders->runFolder / run_file::kResult));
    EXPECT_FALSE(driver.host().osInput().held().any());
}

}  // namespace
#endif  // _WIN32
