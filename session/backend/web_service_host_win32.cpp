#include "session/backend/web_service_host_win32.h"

#include "session/backend/engine_launch_win32.h"

#include <windows.h>

#include <vector>

namespace {

constexpr DWORD kServiceInputPipeBytes = 4096;  // a request is at most 1,023 bytes
constexpr SIZE_T kServiceMemoryBytes = 268435456;
// All that node.exe needs of the environment: the Windows folder (sockets and name
// lookups fail without SystemRoot) and the temporary folders; sorted, as a block must be.
constexpr const wchar_t* kServiceEnvironmentNames[] = {L"SystemDrive", L"SystemRoot", L"TEMP", L"TMP", L"windir"};

// The service's environment block: those of our variables that are set.
std::wstring serviceEnvironment()
{
    std::wstring block;
    for (const wchar_t* name : kServiceEnvironmentNames) {
        const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
        if (length == 0)
            continue;
        std::vector<wchar_t> value(length);
        const DWORD got = GetEnvironmentVariableW(name, value.data(), length);
        if (got == 0 || got >= length)
            continue;
        block.append(name).append(L"=").append(value.data(), got).push_back(L'\0');
    }
    if (block.empty())
        block.push_back(L'\0');  // an empty environment still needs its end
    block.push_back(L'\0');
    return block;
}

class Win32WebServiceProcess final : public WebServiceProcess {
public:
    explicit Win32WebServiceProcess(const EngineProcess& process) : process_(process) {}
    ~Win32WebServiceProcess() override
    {
        if (process_.process != nullptr)
            TerminateProcess(process_.process, 1);
        closeEngineProcess(process_);
    }
    Win32WebServiceProcess(const Win32WebServiceProcess&) = delete;
    Win32WebServiceProcess& operator=(const Win32WebServiceProcess&) = delete;

    bool exited() override { return WaitForSingleObject(process_.process, 0) == WAIT_OBJECT_0; }
    std::optional<size_t> waitingBytes() override
    {
        DWORD waiting = 0;
        if (!PeekNamedPipe(process_.outputPipe, nullptr, 0, nullptr, &waiting, nullptr))
            return std::nullopt;
        return waiting;
    }
    // Callers ask only for bytes the pipe reported waiting, so this never blocks.
    size_t read(char* buffer, size_t length) override
    {
        DWORD got = 0;
        const DWORD ask = length > MAXDWORD ? MAXDWORD : static_cast<DWORD>(length);
        if (!ReadFile(process_.outputPipe, buffer, ask, &got, nullptr))
            return 0;
        return got;
    }
    std::optional<uint32_t> exitCode() override
    {
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.process, &code) || code == STILL_ACTIVE)
            return std::nullopt;
        return code;
    }

private:
    EngineProcess process_;
};

}  // namespace

std::unique_ptr<WebServiceProcess> Win32WebServiceHost::launch(const std::wstring& baseFolder, std::string_view request)
{
    const EngineLaunchCommand command = command_(baseFolder);
    EngineProcess started;
    std::string error;
    ChildProcessOptions options;
    options.inputPipeBytes = kServiceInputPipeBytes;
    options.processMemoryBytes = kServiceMemoryBytes;
    options.environment = serviceEnvironment();
    if (!launchEngineProcess(command.program, command.commandLine, command.engineFolder, nullptr, started, error,
                             options))
        return nullptr;
    // The request fits the input pipe's buffer, so the write completes at once; closing
    // our end then gives the service the end of its input.
    DWORD written = 0;
    const bool sent =
        WriteFile(started.inputPipe, request.data(), static_cast<DWORD>(request.size()), &written, nullptr) != FALSE &&
        written == request.size();
    CloseHandle(started.inputPipe);
    started.inputPipe = nullptr;
    auto process = std::make_unique<Win32WebServiceProcess>(started);
    if (!sent)
        return nullptr;  // ends the service
    return process;
}

uint64_t Win32WebServiceHost::nowMs()
{
    return GetTickCount64();
}

WebServiceHost& platformWebServiceHost()
{
    static Win32WebServiceHost host;
    return host;
}
