// The engine process on Windows: launched by launchEngineProcess, read and written
// through its pipes, ended by its job when the connection is destroyed.
#pragma once

#include "session/backend/engine_connection.h"
#include "session/backend/engine_launch_win32.h"

class Win32EngineConnection final : public EngineConnection {
public:
    Win32EngineConnection() = default;
    Win32EngineConnection(const Win32EngineConnection&) = delete;
    Win32EngineConnection& operator=(const Win32EngineConnection&) = delete;
    ~Win32EngineConnection() override
    {
        stream_.cancelRead();
        closeEngineProcess(process_);
    }

    EngineStream& stream() override { return stream_; }
    void closeInput() override;
    void terminate() override;
    std::optional<uint32_t> exitCode() override;
    EngineProcess& process() { return process_; }

private:
    EngineProcess process_;
    Win32EngineStream stream_{process_};
};
