// Seeded faults: the self-test stops at the step where each fault first shows, with its
// message, exit code 1 and no key or button left down. The program itself runs with
// --smoke on an altered copy of its folder (or an unusable location); a blank guest frame
// and a report that cannot be written are put in through the window host, in process.
#ifdef _WIN32
#include "selftest/run_reports.h"
#include "selftest/run_stamp_win32.h"
#include "selftest/self_test_script.h"
#include "selftest/self_test_setup.h"
#include "selftest/self_test_window_host_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/window_test_support.h"
#include "ui/artwork_renderer_win32.h"
#include "ui/main_window_win32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr auto kRunBound = std::chrono::seconds(240);

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// How a run ended: its exit code, the failure's first line (failure.txt in the run
// folder, else in the given folder, else the error output) and the run folder, if any.
struct Outcome {
    int exitCode = -1;
    std::string failure;
    fs::path runFolder;
};

fs::path onlyRunFolder(const fs::path& given)
{
    std::error_code error;
    if (!fs::is_directory(given, error))
        return {};
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(given))
        if (entry.is_directory())
            runs.push_back(entry.path());
    return runs.size() == 1 ? runs.front() : fs::path{};
}

Outcome outcomeOf(int exitCode, const fs::path& given, const fs::path& errorOutput)
{
    Outcome outcome;
    outcome.exitCode = exitCode;
    outcome.runFolder = onlyRunFolder(given);
    for (const fs::path& failure : {outcome.runFolder.empty() ? fs::path{} : outcome.runFolder / run_file::kFailure,
                                    given / run_file::kFailure}) {
        if (!failure.empty() && fs::exists(failure)) {
            outcome.failure = firstLine(fileText(failure));
            return outcome;
        }
    }
    outcome.failure = firstLine(fileText(errorOutput));
    return outcome;
}

// The program's folder as a user has it: the program, its assets and the two probes. The
// processor engine stays out: no fault below gets as far as a processor change but the
// one that takes the engine away.
fs::path copyProgramFolder(const fs::path& to)
{
    const fs::path from = testsupport::binaryDir();
    fs::create_directories(to);
    fs::copy(from / "assets", to / "assets", fs::copy_options::recursive);
    for (const char* file : {"Oxbrin5150.exe", kMouseProbeFile, kCtrlProbeFile})
        fs::copy_file(from / file, to / file);
    return to;
}

// The program with --smoke on the given folder, its error output kept in a file.
Outcome runProgram(const fs::path& app, const fs::path& given, const fs::path& errorOutput)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE errors = CreateFileW(errorOutput.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const fs::path program = app / "Oxbrin5150.exe";
    std::wstring commandLine = L"\"" + program.wstring() + L"\" --smoke \"" + given.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    PROCESS_INFORMATION info{};
    const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info) != FALSE;
    CloseHandle(errors);
    if (!started)
        return {};
    CloseHandle(info.hThread);
    windowtest::ChildProcess child;
    child.process = info.hProcess;
    return outcomeOf(child.wait(kRunBound), given, errorOutput);
}

// The faults put in through the window host, in process.
enum class InProcessFault {
    BlankGuestFrame,  // every capture is taken over a guest frame gone black
    ResultBlocked,    // a folder stands where result.json goes
};

// Steps 0 to 7 in process, with the fault seeded.
class FaultyWindowHost : public SelfTestWindowHost {
public:
    FaultyWindowHost(MainWindow& window, fs::path runFolder, InProcessFault fault)
        : SelfTestWindowHost(window, std::move(runFolder)), window_(window), fault_(fault)
    {
    }
    void captureWindow(std::string_view fileName) override
    {
        if (fault_ == InProcessFault::BlankGuestFrame) {
            MachineStatus blank = window_.status();
            blank.framePixels.assign(blank.framePixels.size(), 0u);
            window_.applyStatus(blank);
        }
        SelfTestWindowHost::captureWindow(fileName);
    }

private:
    MainWindow& window_;
    InProcessFault fault_;
};

Outcome runInProcess(const fs::path& given, InProcessFault fault, SelfTestStep& stoppedAt)
{
    windowtest::ensureGdiplus();
    const std::optional<SelfTestFolders> folders = setUpSelfTestRun(testsupport::binaryDir(), given, currentRunStamp());
    if (!folders)
        return {};
    if (fault == InProcessFault::ResultBlocked)
        fs::create_directory(folders->runFolder / run_file::kResult);
    MainWindow window(testsupport::binaryDir().wstring(), folders->dataFolder.wstring(), folders->runFolder.wstring());
    FaultyWindowHost host(window, folders->runFolder, fault);
    SelfTestScript script(host, SelfTestStep::WriteRunReport);
    window.setSelfTestHooks([&] { script.onTimer(); }, [&] { host.releaseHeldInput(); });
    const int exitCode = window.run(GetModuleHandleW(nullptr), SW_HIDE);
    window.setSelfTestHooks({}, {});
    stoppedAt = script.step();
    EXPECT_FALSE(host.osInput().held().any());
    return outcomeOf(exitCode, given, {});
}

// Keys and buttons as the desktop sees them once the run has ended.
std::vector<int> keysDown()
{
    std::vector<int> down;
    for (int key = 1; key < 256; ++key)
        if ((GetAsyncKeyState(key) & 0x8000) != 0)
            down.push_back(key);
    return down;
}

TEST(SelfTestFaults, EachSeededFaultStopsTheRunAtItsStepWithItsMessage)
{
    OXB_REQUIRE_GUEST_KIT();
    struct Fault {
        const char* name;
        // Alters the program's folder copy or the given folder; null runs in process.
        std::function<void(const fs::path& app, fs::path& given)> seed;
        std::string failure;               // the failure's first line begins with it
        std::string detail;                // and holds it
        std::vector<fs::path> reached;     // run files of the steps that passed
        std::vector<fs::path> notReached;  // run files of the failed step and after; none: no run folder
        InProcessFault inProcess = InProcessFault::BlankGuestFrame;  // when seed is null
    };
    const std::vector<Fault> faults = {
        {"a probe missing beside the program",
         [](const fs::path& app, fs::path&) { fs::remove(app / kMouseProbeFile); },
         "A selected item is unavailable or is a link/cloud placeholder. Use a local copy.",
         "",
         {},
         {selfTestDataFolderName() / "HardDisk.img"}},
        {"a run location that cannot be written",
         [](const fs::path&, fs::path& given) {
             std::ofstream(given / "blocker") << "a file where the run folder's parent should be";
             given = given / "blocker";
         },
         "filesystem error",
         "create_directories",
         {},
         {}},
        {"the workstation artwork missing",
         [](const fs::path& app, fs::path&) { fs::remove_all(app / "assets" / "artwork"); },
         kArtworkMissing,
         "",
         {},
         {run_file::kFailure}},
        {"no mouse driver for C:",
         [](const fs::path& app, fs::path&) { fs::remove_all(app / "assets" / "mouse"); },
         "DOS startup or bundled software setup could not finish. C: was preserved. ",
         "CTMOUSE.EXE",
         {},
         {run_file::kGuestText, run_file::kResult}},
        {"the engine folder missing",
         [](const fs::path&, fs::path&) { /* the copy has none */ },
         kWorkerFailed,
         "",
         {run_file::kResult, run_file::kMouseWindow, ctrlReportName(ProcessorModel::Cpu8088)},
         {run_file::k386Capture, ctrlReportName(ProcessorModel::Cpu80386)}},
        {"a blank guest frame",
         nullptr,
         "Captured DOS display is blank",
         "",
         {},
         {run_file::kWindowCapture, run_file::kResult}},
        {"a report that cannot be written",
         nullptr,
         std::string(kRunFileNotWritten) + run_file::kResult,
         "",
         {run_file::kWindowCapture, run_file::kGuestText},
         {run_file::kMediaWindow},
         InProcessFault::ResultBlocked},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        testsupport::TempDir root;
        fs::path given = root / "given";
        fs::create_directories(given);
        Outcome outcome;
        if (fault.seed) {
            const fs::path app = copyProgramFolder(root / "app");
            fault.seed(app, given);
            outcome = runProgram(app, given, root / "errors.txt");
        } else {
            SelfTestStep stoppedAt = SelfTestStep::AwaitFirstPrompt;
            outcome = runInProcess(given, fault.inProcess, stoppedAt);
            EXPECT_EQ(stoppedAt, SelfTestStep::WriteRunReport);
        }
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.failure.rfind(fault.failure, 0), 0u) << outcome.failure;
        EXPECT_NE(outcome.failure.find(fault.detail), std::string::npos) << outcome.failure;
        EXPECT_EQ(outcome.runFolder.empty(), fault.notReached.empty()) << outcome.runFolder;
        for (const fs::path& file : fault.reached)
            EXPECT_TRUE(!outcome.runFolder.empty() && fs::exists(outcome.runFolder / file)) << file;
        for (const fs::path& file : fault.notReached)
            EXPECT_FALSE(fs::exists(outcome.runFolder / file)) << file;
        EXPECT_EQ(keysDown(), std::vector<int>{});
    }
}

}  // namespace
#endif  // _WIN32
