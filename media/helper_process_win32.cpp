/*
 * Starts a program, waits for it up to the limit and reports how it ended; the process handle is
 * closed on both paths after the start.
 */
#include "media/helper_process.h"

#include <windows.h>

namespace {

constexpr DWORD kTerminateWaitMs = 5000;

}  // namespace

HelperProcessResult runHelperProcess(const HelperProcessRun& run)
{
    std::wstring program = run.program.wstring();
    std::wstring commandLine = run.commandLine;  // CreateProcessW may write into it
    std::wstring folder = run.folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // An empty folder is passed as null, which gives the program the caller's current folder.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return {};
    CloseHandle(process.hThread);
    HelperProcessResult result;
    // A wait that fails also ends here, as TimedOut. A timeoutMs of 0xFFFFFFFF is INFINITE and
    // sets no limit.
    if (WaitForSingleObject(process.hProcess, run.timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone, hence the second wait.
        WaitForSingleObject(process.hProcess, kTerminateWaitMs);
        CloseHandle(process.hProcess);
        result.outcome = HelperProcessOutcome::TimedOut;
        return result;
    }
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process.hProcess, &exitCode))
        exitCode = 1;
    CloseHandle(process.hProcess);
    result.outcome = HelperProcessOutcome::Exited;
    result.exitCode = exitCode;
    return result;
}
