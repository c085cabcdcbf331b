// Win32 pieces of starting the processor engine: its pipes, a suspended start with
// exactly three inherited handles and no window, a job that kills it when closed, and
// an EngineStream over the pipes.
#pragma once

#include "session/backend/engine_protocol.h"

#include <windows.h>

#include <string>

struct EngineProcess {
    HANDLE process = nullptr;
    HANDLE inputPipe = nullptr;   // our writing end of the engine's standard input
    HANDLE outputPipe = nullptr;  // our reading end of the engine's standard output
    HANDLE job = nullptr;
};

struct ChildProcessLimits {
    DWORD inputPipeBytes = 65536;
    SIZE_T processMemoryBytes = 0;  // 0: no memory limit
};

// Starts `program` with `commandLine` in `currentDirectory`: anonymous pipes as its
// standard input and output (65,536 bytes for its output), `errorOutput` (or "NUL" when
// it is null) as its standard error, only those three handles inherited, suspended and
// without a window, then placed in a job that kills it when closed (and holds it to the
// memory limit, if any), then resumed. On failure nothing stays open and `error` holds
// the message to show.
bool launchEngineProcess(const std::wstring& program, const std::wstring& commandLine,
                         const std::wstring& currentDirectory, HANDLE errorOutput, EngineProcess& out,
                         std::string& error, const ChildProcessLimits& limits = {});

// The engine's standard error: the file named by OXBRIN_ENGINE_LOG, opened for appending
// (created when missing), else "NUL"; inheritable. Null only when neither opens.
HANDLE openEngineErrorOutput();

// Closes whichever handles are open and sets them to null; closing the job ends any
// process still in it.
void closeEngineProcess(EngineProcess& engine);

// The engine's pipes as the codec's byte stream.
class Win32EngineStream : public EngineStream {
public:
    explicit Win32EngineStream(const EngineProcess& engine) : engine_(engine) {}
    long long write(const void* data, size_t length) override;
    std::optional<size_t> available() override;
    long long read(void* buffer, size_t length) override;
    bool processEnded() override;
    uint64_t nowMs() override;
    void sleepOneMs() override;

private:
    const EngineProcess& engine_;
};
