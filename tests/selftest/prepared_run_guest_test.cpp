// A prepared self-test run under the real main window: the machine thread boots the C:
// disk that the set-up made in the "Machine café" data folder, DOS finds both probes in
// its root, and the run's capture and guest text land in the run folder.
#ifdef _WIN32
#include "selftest/guest_markers.h"
#include "selftest/run_reports.h"
#include "selftest/run_stamp_win32.h"
#include "selftest/self_test_checks_win32.h"
#include "selftest/self_test_setup.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/window_test_support.h"
#include "ui/main_window_win32.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Bare names of the direct children only, without descending. A set makes the comparisons below
// independent of the order in which the directory is listed.
std::set<fs::path> children(const fs::path& folder)
{
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// Follows one run from set-up to closing. The order matters: the capture and the guest text need
// the live window, while the folder listings are compared only after it has closed, when they must
// match exactly, so a stray file fails the test.
TEST(PreparedRun, BootsItsOwnDiskInTheUnicodeDataFolderAndFindsBothProbes)
{
    OXB_REQUIRE_GUEST_KIT();
    windowtest::ensureGdiplus();
    testsupport::TempDir given;
    const RunStamp stamp = currentRunStamp();
    const std::optional<SelfTestFolders> folders = setUpSelfTestRun(testsupport::binaryDir(), given.path(), stamp);
    ASSERT_TRUE(folders.has_value()) << "set-up failed; see failure.txt in " << given.path();
    // rfind with position 0 can match only at the start, so a result of 0 means that the name
    // begins with this prefix; for process 1234 that is "run-1234-".
    EXPECT_EQ(folders->runFolder.filename().string().rfind("run-" + std::to_string(GetCurrentProcessId()) + "-", 0),
              0u);
    // The é is written as an escape so that the comparison does not depend on the encoding of this
    // source file.
    EXPECT_EQ(folders->dataFolder.filename().wstring(), L"Machine caf\u00E9");

    MainWindow window(testsupport::binaryDir().wstring(), folders->dataFolder.wstring(), folders->runFolder.wstring());
    window.open(GetModuleHandleW(nullptr), SW_HIDE);
    ASSERT_NE(window.window(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window.window())) << "a self-test window starts hidden";
    // A fatal error also ends the wait, so a machine that failed to start does not use up the 180
    // seconds; the assertion after it tells the two endings apart.
    ASSERT_TRUE(windowtest::pumpUntil(
        [&] { return screenShowsMarker(window.status().guestText, kDosPrompt) || !window.status().fatalError.empty(); },
        180s))
        << window.status().guestText;
    ASSERT_TRUE(window.status().fatalError.empty());

    // The carriage return is the Enter key. The bare listing of /b puts each file name at the
    // start of a line, the only place where screenShowsMarker accepts it.
    for (wchar_t ch : std::wstring(L"dir /b\r"))
        SendMessageW(window.window(), WM_CHAR, ch, 0);
    EXPECT_TRUE(windowtest::pumpUntil(
        [&] {
            const std::string& text = window.status().guestText;
            return screenShowsMarker(text, "CPROBE.COM") && screenShowsMarker(text, "MPROBE.COM");
        },
        120s))
        << window.status().guestText;

    SelfTestChecks(window).captureWindowBitmap(folders->runFolder / run_file::kWindowCapture);
    EXPECT_TRUE(writeRunFile(folders->runFolder, run_file::kGuestText, textModeText(window.status().guestText)));
    EXPECT_TRUE(fs::exists(folders->dataFolder / "session.log")) << "the machine thread's files in the data folder";

    // Posted, not sent, so the close is handled by the pumping below, which waits until the window
    // handle is gone before the exit code is read.
    PostMessageW(window.window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(windowtest::pumpUntil([&] { return window.window() == nullptr; }, 60s));
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_EQ(children(given.path()), std::set<fs::path>{folders->runFolder.filename()});
    EXPECT_EQ(children(folders->runFolder),
              (std::set<fs::path>{folders->dataFolder.filename(), run_file::kWindowCapture, run_file::kGuestText}));
    EXPECT_GT(fs::file_size(folders->runFolder / run_file::kWindowCapture), 54u);
}

}  // namespace
#endif  // _WIN32
