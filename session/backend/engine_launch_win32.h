// Win32 pieces of starting the processor engine: its pipes, a suspended start with
// exactly three inherited handles and no window, a job that kills it when closed, and
// an EngineStream over the pipes.
#pragma once

#include "session/backend/engine_protocol.h"

#include <windows.h>

#include <string>
#include <vector>

struct EngineProcess {
    HANDLE process = nullptr;
    HANDLE inputPipe = nullptr;   // our writing end of the engine's standard input
    HANDLE outputPipe = nullptr;  // our reading end of the engine's standard output
    HANDLE job = nullptr;
};

struct ChildProcessOptions {
    DWORD inputPipeBytes = 65536;
    SIZE_T processMemoryBytes = 0;  // 0: no memory limit
    // Named pipes with our end of its output and its end of its input overlapped: we wait
    // on the output with a time-out, and the engine's event loop reads its input itself.
    bool overlappedPipes = false;
    // Its whole environment as a block of "NAME=value" strings, each ending in a NUL, and
    // one more NUL; empty: a copy of ours.
    std::wstring environment{};
};

// Starts `program` with `commandLine` in `currentDirectory`: pipes as its standard input
// and output (65,536 bytes for its output, room for the largest response with
// overlappedPipes), `errorOutput` (or "NUL" when it is null) as its standard error, only
// those three handles inherited, suspended and without a window, then placed in a job
// that kills it when closed (and holds it to the memory limit, if any), then resumed. On
// failure nothing stays open and `error` holds the message to show.
bool launchEngineProcess(const std::wstring& program, const std::wstring& commandLine,
                         const std::wstring& currentDirectory, HANDLE errorOutput, EngineProcess& out,
                         std::string& error, const ChildProcessOptions& options = {});

// The engine's standard error: the file named by OXBRIN_ENGINE_LOG, opened for appending
// (created when missing), else "NUL"; inheritable. Null only when neither opens.
HANDLE openEngineErrorOutput();

// Closes whichever handles are open and sets them to null; closing the job ends any
// process still in it.
void closeEngineProcess(EngineProcess& engine);

// The engine's pipes as the codec's byte stream; its output must be open for overlapped
// reads (ChildProcessOptions::overlappedPipes). A read waits on the pipe and the process
// together and takes whatever has arrived, up to a buffer's worth, so one response
// usually costs one read.
class Win32EngineStream : public EngineStream {
public:
    explicit Win32EngineStream(const EngineProcess& engine);
    ~Win32EngineStream() override;
    Win32EngineStream(const Win32EngineStream&) = delete;
    Win32EngineStream& operator=(const Win32EngineStream&) = delete;
    long long write(const void* data, size_t length) override;
    long long readSome(void* buffer, size_t length, uint64_t timeoutMs) override;
    bool processEnded() override;
    uint64_t nowMs() override;
    void sleepOneMs() override;
    // Cancels a read still under way; call before the output pipe is closed.
    void cancelRead();

private:
    long long takeBuffered(void* buffer, size_t length);

    const EngineProcess& engine_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;  // a read into buffer_ is under way
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;  // buffer_[begin_, end_) arrived and is not yet taken
    size_t end_ = 0;
};
