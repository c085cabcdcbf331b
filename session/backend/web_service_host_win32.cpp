#include "session/backend/engine_command_line.h"
#include "session/backend/engine_launch_win32.h"
#include "session/backend/web_service_process.h"

#include <windows.h>

namespace {

constexpr DWORD kServiceInputPipeBytes = 4096;  // a request is at most 1,023 bytes
constexpr SIZE_T kServiceMemoryBytes = 268435456;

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

class Win32WebServiceHost final : public WebServiceHost {
public:
    std::unique_ptr<WebServiceProcess> launch(const std::wstring& baseFolder, std::string_view request) override
    {
        const EngineLaunchCommand command = webServiceLaunchCommand(baseFolder);
        EngineProcess started;
        std::string error;
        if (!launchEngineProcess(command.program, command.commandLine, command.engineFolder, nullptr, started, error,
                                 {kServiceInputPipeBytes, kServiceMemoryBytes}))
            return nullptr;
        // The request fits the input pipe's buffer, so the write completes at once; closing
        // our end then gives the service the end of its input.
        DWORD written = 0;
        const bool sent = WriteFile(started.inputPipe, request.data(), static_cast<DWORD>(request.size()), &written,
                                    nullptr) != FALSE &&
                          written == request.size();
        CloseHandle(started.inputPipe);
        started.inputPipe = nullptr;
        auto process = std::make_unique<Win32WebServiceProcess>(started);
        if (!sent)
            return nullptr;  // ends the service
        return process;
    }
    uint64_t nowMs() override { return GetTickCount64(); }
};

}  // namespace

WebServiceHost& platformWebServiceHost()
{
    static Win32WebServiceHost host;
    return host;
}
