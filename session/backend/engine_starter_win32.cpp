/*
 * Starts the engine with the overlapped pipes its stream needs and returns a connection that owns
 * the process and pipe handles.
 */
#include "session/backend/engine_starter_win32.h"

namespace {

class Win32EngineStarter final : public EngineStarter {
public:
    std::unique_ptr<EngineConnection> start(const EngineLaunchCommand& command, std::string& error) override
    {
        auto connection = std::make_unique<Win32EngineConnection>();
        HANDLE errorOutput = openEngineErrorOutput();
        const bool started = launchEngineProcess(command.program, command.commandLine, command.engineFolder,
                                                 errorOutput, connection->process(), error, {.overlappedPipes = true});
        // The engine inherited its own copy, so ours is closed whether or not the start worked.
        if (errorOutput != nullptr)
            CloseHandle(errorOutput);
        if (!started)
            return nullptr;
        return connection;
    }
};

}  // namespace

void Win32EngineConnection::closeInput()
{
    if (process_.inputPipe != nullptr)
        CloseHandle(process_.inputPipe);
    // Nulled so that closeEngineProcess() does not close it again.
    process_.inputPipe = nullptr;
}

void Win32EngineConnection::terminate()
{
    // TerminateProcess returns before the process is gone, so exitCode() may still be empty just
    // afterwards.
    if (process_.process != nullptr)
        TerminateProcess(process_.process, 1);
}

std::optional<uint32_t> Win32EngineConnection::exitCode()
{
    DWORD code = 0;
    if (process_.process == nullptr || !GetExitCodeProcess(process_.process, &code) || code == STILL_ACTIVE)
        return std::nullopt;
    return code;
}

EngineStarter& platformEngineStarter()
{
    static Win32EngineStarter starter;
    return starter;
}
