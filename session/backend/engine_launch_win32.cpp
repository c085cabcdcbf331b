#include "session/backend/engine_launch_win32.h"

#include <vector>

namespace {

constexpr DWORD kPipeBufferBytes = 65536;
constexpr DWORD kLogPathChars = 32768;

void closeHandle(HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

HANDLE openInheritable(const wchar_t* path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// One pipe with both ends inheritable; the caller makes its own end non-inheritable.
bool createPipe(HANDLE& readEnd, HANDLE& writeEnd, DWORD bufferBytes)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreatePipe(&readEnd, &writeEnd, &inherit, bufferBytes) != FALSE;
}

}  // namespace

HANDLE openEngineErrorOutput()
{
    std::vector<wchar_t> path(kLogPathChars);
    const DWORD n = GetEnvironmentVariableW(L"OXBRIN_ENGINE_LOG", path.data(), kLogPathChars);
    if (n > 0 && n < kLogPathChars) {
        HANDLE log = openInheritable(path.data(), FILE_APPEND_DATA, OPEN_ALWAYS);
        if (log != nullptr)
            return log;
    }
    return openInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
}

bool launchEngineProcess(const std::wstring& program, const std::wstring& commandLine,
                         const std::wstring& currentDirectory, HANDLE errorOutput, EngineProcess& out,
                         std::string& error, const ChildProcessLimits& limits)
{
    closeEngineProcess(out);
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    HANDLE childError = errorOutput;
    bool ownError = false;
    if (childError == nullptr) {
        childError = openInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
        ownError = true;
    }
    auto closeLaunchHandles = [&] {
        closeHandle(childInput);
        closeHandle(childOutput);
        if (ownError)
            closeHandle(childError);
    };
    if (!createPipe(childInput, out.inputPipe, limits.inputPipeBytes) ||
        !createPipe(out.outputPipe, childOutput, kPipeBufferBytes) ||
        !SetHandleInformation(out.inputPipe, HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(out.outputPipe, HANDLE_FLAG_INHERIT, 0) || childError == nullptr) {
        closeLaunchHandles();
        closeEngineProcess(out);
        error = "The AT engine's pipes could not be created.";
        return false;
    }

    HANDLE inherited[3] = {childInput, childOutput, childError};
    SIZE_T listBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<unsigned char> listMemory(listBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &listBytes)) {
        closeLaunchHandles();
        closeEngineProcess(out);
        error = "The AT engine's start-up attributes could not be built.";
        return false;
    }
    const bool listSet = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                   sizeof inherited, nullptr, nullptr) != FALSE;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = childError;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    std::wstring mutableCommandLine = commandLine;
    const bool created =
        listSet && CreateProcessW(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                  currentDirectory.c_str(), &startup.StartupInfo, &info) != FALSE;
    DeleteProcThreadAttributeList(attributes);
    closeLaunchHandles();
    if (!created) {
        closeEngineProcess(out);
        error = kEngineCouldNotStartMessage;
        return false;
    }
    out.process = info.hProcess;

    JOBOBJECT_EXTENDED_LIMIT_INFORMATION jobLimits{};
    jobLimits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (limits.processMemoryBytes > 0) {
        jobLimits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        jobLimits.ProcessMemoryLimit = limits.processMemoryBytes;
    }
    out.job = CreateJobObjectW(nullptr, nullptr);
    if (out.job == nullptr ||
        !SetInformationJobObject(out.job, JobObjectExtendedLimitInformation, &jobLimits, sizeof jobLimits) ||
        !AssignProcessToJobObject(out.job, out.process)) {
        TerminateProcess(out.process, 1);
        CloseHandle(info.hThread);
        closeEngineProcess(out);
        error = kEngineNotManagedMessage;
        return false;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    return true;
}

void closeEngineProcess(EngineProcess& engine)
{
    closeHandle(engine.inputPipe);
    closeHandle(engine.outputPipe);
    closeHandle(engine.process);
    closeHandle(engine.job);
}

long long Win32EngineStream::write(const void* data, size_t length)
{
    DWORD written = 0;
    if (engine_.inputPipe == nullptr || length > MAXDWORD ||
        !WriteFile(engine_.inputPipe, data, static_cast<DWORD>(length), &written, nullptr))
        return -1;
    return written;
}

std::optional<size_t> Win32EngineStream::available()
{
    DWORD waiting = 0;
    if (engine_.outputPipe == nullptr || !PeekNamedPipe(engine_.outputPipe, nullptr, 0, nullptr, &waiting, nullptr))
        return std::nullopt;
    return waiting;
}

long long Win32EngineStream::read(void* buffer, size_t length)
{
    DWORD got = 0;
    const DWORD ask = length > MAXDWORD ? MAXDWORD : static_cast<DWORD>(length);
    if (!ReadFile(engine_.outputPipe, buffer, ask, &got, nullptr))
        return -1;
    return got;
}

bool Win32EngineStream::processEnded()
{
    return engine_.process == nullptr || WaitForSingleObject(engine_.process, 0) == WAIT_OBJECT_0;
}

uint64_t Win32EngineStream::nowMs()
{
    return GetTickCount64();
}

void Win32EngineStream::sleepOneMs()
{
    Sleep(1);
}
