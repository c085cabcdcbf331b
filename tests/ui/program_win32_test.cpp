// Oxbrin5150.exe as a process: bad command lines, the self-test's set-up failure, and a
// start without artwork (its message box closed here) after --preview-data made the folder.
#ifdef _WIN32
#include "tests/support/temp_dir.h"
#include "tests/ui/window_test_support.h"
#include "ui/artwork_renderer_win32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// Binary mode keeps line ends as written. A file that cannot be opened gives an empty string, so a
// caller's check for text also covers a missing file.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(Program, BadCommandLinesEndWithExitCodeTwo)
{
    // An option without its value, an unknown option, a bare word, one argument too many, and an
    // option in the wrong case: options match case-sensitively.
    const std::vector<std::vector<std::wstring>> cases = {{L"--smoke"}, {L"--preview-data"},      {L"--other", L"x"},
                                                          {L"x"},       {L"--smoke", L"a", L"b"}, {L"--Smoke", L"a"}};
    for (const auto& arguments : cases) {
        windowtest::ChildProcess child;
        ASSERT_TRUE(windowtest::startProgram(windowtest::programPath(), arguments, child));
        // Copying wide characters one by one into a narrow string works here because the arguments
        // are ASCII.
        EXPECT_EQ(child.wait(60s), 2) << arguments.size() << " arguments, first "
                                      << std::string(arguments[0].begin(), arguments[0].end());
    }
}

TEST(Program, SelfTestSetUpFailureWritesFailureTextAndExitsOne)
{
    // A program without its assets: the C: template cannot be loaded.
    testsupport::TempDir temp;
    std::filesystem::create_directories(temp / "app");
    const std::filesystem::path program = temp / "app" / "Oxbrin5150.exe";
    std::filesystem::copy_file(windowtest::programPath(), program);
    // Not created here, so the failure text can only be found if the program makes the folder
    // itself, even when set-up fails.
    const std::filesystem::path output = temp / "out";
    windowtest::ChildProcess child;
    ASSERT_TRUE(windowtest::startProgram(program, {L"--smoke", output.wstring()}, child));
    EXPECT_EQ(child.wait(60s), 1);
    EXPECT_FALSE(readText(output / "failure.txt").empty());
}

TEST(Program, MissingArtworkIsReportedAfterThePreviewFolderWasMade)
{
    testsupport::TempDir temp;
    // The assets folder exists but is empty.
    std::filesystem::create_directories(temp / "app" / "assets");
    const std::filesystem::path program = temp / "app" / "Oxbrin5150.exe";
    std::filesystem::copy_file(windowtest::programPath(), program);
    const std::filesystem::path data = temp / "data" / "nested" / "machine";

    windowtest::ChildProcess child;
    ASSERT_TRUE(windowtest::startProgram(program, {L"--preview-data", data.wstring()}, child));
    // #32770 is the system's window class for dialogs, which message boxes use.
    HWND box = windowtest::waitForWindow(child.id, L"#32770", 60s);
    ASSERT_NE(box, nullptr) << "no message box";
    wchar_t title[64] = {};
    GetWindowTextW(box, title, 64);
    EXPECT_STREQ(title, L"Oxbrin Free");
    wchar_t text[256] = {};
    // 0xFFFF is the id of the static control that holds a message box's text. The buffer limits
    // the comparison to 255 characters.
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    const std::string expected = kArtworkMissing;
    EXPECT_EQ(std::wstring(text), std::wstring(expected.begin(), expected.end()));
    // Posted as the OK button's command, so the test does not wait inside the other process's
    // dialog; the exit is awaited on the next line.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(child.wait(60s), 1);

    wchar_t hint[8] = {};
    // The full path matters: given a bare file name, this call looks in the Windows directory.
    GetPrivateProfileStringW(L"Media", L"HintSeen", L"", hint, 8, (data / "display.ini").wstring().c_str());
    EXPECT_STREQ(hint, L"1") << "the folder was made with its parents and the hint marked first";
    // Checked after the process has ended, so nothing can still create these files.
    EXPECT_FALSE(std::filesystem::exists(data / "Firmware")) << "no machine thread ran";
    EXPECT_FALSE(std::filesystem::exists(data / "machine.lock"));
}
#endif
