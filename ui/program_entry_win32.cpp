// The program's entry: OLE, GDI+ and common controls, the command line, the data
// folder, and the one main window run until it closes.
#include "selftest/run_stamp_win32.h"
#include "selftest/self_test_driver_win32.h"
#include "selftest/self_test_setup.h"
#include "selftest/setup_failure.h"
#include "ui/command_line.h"
#include "ui/display_settings_file_win32.h"
#include "ui/main_window_win32.h"
#include "ui/program_folders_win32.h"

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include "ui/gdiplus_win32.h"

#include <exception>
#include <optional>
#include <vector>

namespace {

// Runs a callable when the scope ends, on early returns and exceptions alike. Copying is disabled
// because a copy would run the release a second time.
template <typename Release>
class ScopeGuard {
public:
    explicit ScopeGuard(Release release) : release_(std::move(release)) {}
    ~ScopeGuard() { release_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Release release_;
};

// Splits the command line by the Windows quoting rules. A failed split gives an empty list,
// whereas a successful one starts with the program's name.
std::vector<std::wstring> commandLineWords()
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result;
    if (words == nullptr)
        return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(words[i]);
    // The pointer array and its strings are a single allocation, so one call frees them, and only
    // after they have been copied.
    LocalFree(words);
    return result;
}

// The isolated machine, then the main window in self-test mode driven by the script. A
// failure before the window runs (the set-up, the artwork, the window or the machine
// thread not made) goes to failure.txt in the given folder, never to a message box.
int32_t runSelfTest(HINSTANCE instance, const std::wstring& appFolder, const std::wstring& givenFolder)
{
    const std::optional<SelfTestFolders> folders = setUpSelfTestRun(appFolder, givenFolder, currentRunStamp());
    if (!folders)
        return kExitSelfTestFailed;
    try {
        MainWindow mainWindow(appFolder, folders->dataFolder.wstring(), folders->runFolder.wstring());
        // Declared after the window it refers to, so it is destroyed first.
        SelfTestDriver driver(mainWindow, folders->runFolder);
        return mainWindow.run(instance, SW_HIDE);
    } catch (const std::exception& error) {
        return reportSetUpFailure(givenFolder, error.what());
    } catch (...) {
        return reportSetUpFailure(givenFolder, kUnexpectedInternalError);
    }
}

// Chooses the data folder from the start mode. A bad command line and the self-test return from
// inside the switch; the other modes go on to the shared window code below.
int32_t runProgram(HINSTANCE instance, int showCommand)
{
    const std::wstring appFolder = applicationFolder();
    const StartCommand command = parseCommandLine(commandLineWords());
    std::wstring dataFolder;
    switch (command.mode) {
    case StartMode::BadCommandLine:
        return kExitBadCommandLine;
    case StartMode::SelfTest:
        return runSelfTest(instance, appFolder, command.folder);
    case StartMode::PreviewData:
        dataFolder = preparePreviewDataFolder(command.folder);
        markMediaHintSeen(dataFolder);
        break;
    case StartMode::Normal:
        dataFolder = defaultDataFolder();
        break;
    }
    // The third argument is empty here; the self-test passes its run folder in that place.
    MainWindow mainWindow(appFolder, dataFolder, L"");
    return mainWindow.run(instance, showCommand);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // The guard is created only after success, because OleUninitialize must pair with a successful
    // OleInitialize.
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    ScopeGuard ole([] { OleUninitialize(); });
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    if (Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr) != Gdiplus::Ok)
        return 1;
    // Guards unwind in reverse order, so GDI+ shuts down before OLE. Both outlive the main window,
    // which is local to runProgram.
    ScopeGuard gdiplusShutdown([gdiplus] { Gdiplus::GdiplusShutdown(gdiplus); });
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // No exception may escape the entry point; whatever arrives here is shown to the user and the
    // exit code becomes 1.
    try {
        return runProgram(instance, showCommand);
    } catch (const std::exception& error) {
        MessageBoxA(nullptr, error.what(), kMessageBoxTitle, MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, kUnexpectedInternalError, kMessageBoxTitle, MB_ICONERROR);
    }
    return 1;
}
