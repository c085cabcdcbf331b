/*
 * Starts a child process with its standard handles on pipes and gives timed reads and plain writes
 * over them. launchEngineProcess() makes the pipes, creates the child suspended, puts it in a job
 * and only then lets it run; on a failure it closes what it had opened and leaves a message.
 * Win32EngineStream then works on the two pipe ends kept in EngineProcess, reading through one
 * buffer as large as the largest response. The stream closes only its own event; the process, pipe
 * and job handles are released by closeEngineProcess().
 */
#include "session/backend/engine_launch_win32.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kPipeBufferBytes = 65536;
// The largest response: the engine never waits for us in the middle of one, and one
// read can take all of it.
constexpr DWORD kEngineOutputBytes = kAtEngineResponseHeaderBytes + kAtEngineMaxPixelBytes + kAtEngineMaxAudioBytes +
                                     kAtEngineMaxTextBytes + kAtEngineMaxWebRequestBytes;
// Windows limits an environment variable to 32767 characters, so with the terminator any value
// fits.
constexpr DWORD kLogPathChars = 32768;
constexpr DWORD kCancelWaitMs = 1000;

// Nulls the handle after closing it, so that clean-up paths may run over the same handle twice.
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
    // CreateFileW reports failure as INVALID_HANDLE_VALUE; turning that into null leaves callers a
    // single value to test.
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// One pipe with both ends inheritable; the caller makes its own end non-inheritable.
bool createPipe(HANDLE& readEnd, HANDLE& writeEnd, DWORD bufferBytes)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreatePipe(&readEnd, &writeEnd, &inherit, bufferBytes) != FALSE;
}

enum class PipeFlow { ToUs, ToChild };

// The same as a named pipe of a name of its own, since only those can be overlapped: our
// end is the server end; `oursOverlapped` and `theirsOverlapped` open that end for
// overlapped I/O.
bool createNamedPipePair(PipeFlow flow, HANDLE& ours, HANDLE& theirs, DWORD bufferBytes, bool oursOverlapped,
                         bool theirsOverlapped)
{
    static LONG serial = 0;
    const std::wstring name = L"\\\\.\\pipe\\oxbrin-engine-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(InterlockedIncrement(&serial)) + L"-" + std::to_wstring(GetTickCount64());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const bool toUs = flow == PipeFlow::ToUs;
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes the creation fail if a pipe of this name already exists,
    // instead of joining it.
    const DWORD openMode = (toUs ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_FIRST_PIPE_INSTANCE |
                           (oursOverlapped ? FILE_FLAG_OVERLAPPED : 0);
    ours = CreateNamedPipeW(name.c_str(), openMode,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                            toUs ? 0 : bufferBytes, toUs ? bufferBytes : 0, 0, &inherit);
    if (ours == INVALID_HANDLE_VALUE) {
        ours = nullptr;
        return false;
    }
    // Opening the other end here connects the pair, so no ConnectNamedPipe call is needed. The |
    // binds before the ?:, so FILE_WRITE_ATTRIBUTES goes only with GENERIC_READ: a reading end
    // needs that right to change the pipe's mode.
    theirs = CreateFileW(name.c_str(), toUs ? GENERIC_WRITE : GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inherit,
                         OPEN_EXISTING, theirsOverlapped ? FILE_FLAG_OVERLAPPED : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (theirs == INVALID_HANDLE_VALUE) {
        theirs = nullptr;
        closeHandle(ours);
        return false;
    }
    return true;
}

}  // namespace

HANDLE openEngineErrorOutput()
{
    std::vector<wchar_t> path(kLogPathChars);
    const DWORD n = GetEnvironmentVariableW(L"OXBRIN_ENGINE_LOG", path.data(), kLogPathChars);
    // The call returns 0 for an unset or empty variable and the size it needs when the buffer is
    // too small; only a length in between means that path holds the value.
    if (n > 0 && n < kLogPathChars) {
        // With FILE_APPEND_DATA and OPEN_ALWAYS, output is added to the end of an existing log,
        // and a missing one is created.
        HANDLE log = openInheritable(path.data(), FILE_APPEND_DATA, OPEN_ALWAYS);
        if (log != nullptr)
            return log;
    }
    return openInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
}

bool launchEngineProcess(const std::wstring& program, const std::wstring& commandLine,
                         const std::wstring& currentDirectory, HANDLE errorOutput, EngineProcess& out,
                         std::string& error, const ChildProcessOptions& options)
{
    // out may still hold an earlier engine: its handles are released before new ones are stored
    // over them.
    closeEngineProcess(out);
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    HANDLE childError = errorOutput;
    bool ownError = false;
    // Without an error output the child gets NUL, opened and closed here; a handle passed in stays
    // the caller's to close.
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
    // Timed reads need our output end overlapped, which only the named pair provides: on an
    // anonymous pipe ReadFile would block until data came. Our input end is synchronous either
    // way.
    const bool pipesMade =
        options.overlappedPipes
            ? createNamedPipePair(PipeFlow::ToChild, out.inputPipe, childInput, options.inputPipeBytes, false, true) &&
                  createNamedPipePair(PipeFlow::ToUs, out.outputPipe, childOutput, kEngineOutputBytes, true, false)
            : createPipe(childInput, out.inputPipe, options.inputPipeBytes) &&
                  createPipe(out.outputPipe, childOutput, kPipeBufferBytes);
    // Our ends must not be inherited: a child holding a copy of the write end of its own input
    // would never see that input close.
    if (!pipesMade || !SetHandleInformation(out.inputPipe, HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(out.outputPipe, HANDLE_FLAG_INHERIT, 0) || childError == nullptr) {
        closeLaunchHandles();
        closeEngineProcess(out);
        error = "The AT engine's pipes could not be created.";
        return false;
    }

    // Only these three handles pass to the child, whatever else in this process is inheritable.
    // The array must stay alive until the attribute list is deleted, since the list refers to it.
    HANDLE inherited[3] = {childInput, childOutput, childError};
    SIZE_T listBytes = 0;
    // This first call is expected to fail; it only reports how many bytes the list takes.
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
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring mutableCommandLine = commandLine;
    std::wstring environment = options.environment;
    // The child starts suspended so that it is in its job before it runs any code. An empty
    // environment passes null, which gives the child a copy of ours.
    const bool created = listSet && CreateProcessW(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE,
                                                   CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT |
                                                       CREATE_UNICODE_ENVIRONMENT,
                                                   environment.empty() ? nullptr : environment.data(),
                                                   currentDirectory.c_str(), &startup.StartupInfo, &info) != FALSE;
    DeleteProcThreadAttributeList(attributes);
    // The child has its own copies by now. If ours stayed open, the output pipe would not report
    // its end after the child had exited.
    closeLaunchHandles();
    if (!created) {
        closeEngineProcess(out);
        error = kEngineCouldNotStartMessage;
        return false;
    }
    out.process = info.hProcess;

    JOBOBJECT_EXTENDED_LIMIT_INFORMATION jobLimits{};
    // Closing the last handle to the job ends what still runs in it, and this also happens when
    // our own process dies.
    jobLimits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (options.processMemoryBytes > 0) {
        jobLimits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        jobLimits.ProcessMemoryLimit = options.processMemoryBytes;
    }
    out.job = CreateJobObjectW(nullptr, nullptr);
    if (out.job == nullptr ||
        !SetInformationJobObject(out.job, JobObjectExtendedLimitInformation, &jobLimits, sizeof jobLimits) ||
        !AssignProcessToJobObject(out.job, out.process)) {
        // A child that did not get into the job would stay suspended for good, as closing its
        // handles does not end it; so it is terminated outright.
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

// The pipes close before the job, whose last handle ends a child that is still running.
void closeEngineProcess(EngineProcess& engine)
{
    closeHandle(engine.inputPipe);
    closeHandle(engine.outputPipe);
    closeHandle(engine.process);
    closeHandle(engine.job);
}

Win32EngineStream::Win32EngineStream(const EngineProcess& engine) : engine_(engine), buffer_(kEngineOutputBytes)
{
    // A manual-reset event, as overlapped I/O expects: ReadFile clears it when a read starts and
    // it stays set once the read has completed. If it cannot be created, readSome() returns -1.
    overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Win32EngineStream::~Win32EngineStream()
{
    // The read has to be ended while the event, the buffer and the OVERLAPPED still exist.
    cancelRead();
    if (overlapped_.hEvent != nullptr)
        CloseHandle(overlapped_.hEvent);
}

// A read still under way writes into this object until it is cancelled and complete.
void Win32EngineStream::cancelRead()
{
    if (!pending_)
        return;
    // CancelIoEx only asks for the end of the read; the event is set when the read has really
    // finished.
    if (engine_.outputPipe != nullptr)
        CancelIoEx(engine_.outputPipe, &overlapped_);
    WaitForSingleObject(overlapped_.hEvent, kCancelWaitMs);
    pending_ = false;
}

long long Win32EngineStream::write(const void* data, size_t length)
{
    DWORD written = 0;
    // The length check keeps the cast to DWORD from cutting off a larger value.
    if (engine_.inputPipe == nullptr || length > MAXDWORD ||
        !WriteFile(engine_.inputPipe, data, static_cast<DWORD>(length), &written, nullptr))
        return -1;
    return written;
}

// Returns the bytes taken, 0 when the time is up or the process ended with no read completed, and
// -1 when the pipe fails. Bytes already buffered are handed out without any wait. After a timeout
// the read stays pending, and the next call waits on it instead of starting another over the same
// buffer.
long long Win32EngineStream::readSome(void* buffer, size_t length, uint64_t timeoutMs)
{
    // One deadline covers all rounds of the loop: a read that completes with 0 bytes leaves the
    // buffer empty and goes round again without gaining time.
    const uint64_t deadline = nowMs() + timeoutMs;
    while (begin_ == end_) {
        if (engine_.outputPipe == nullptr || overlapped_.hEvent == nullptr)
            return -1;
        DWORD got = 0;
        if (!pending_) {
            if (ReadFile(engine_.outputPipe, buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, &overlapped_)) {
                begin_ = 0;
                end_ = got;
                continue;
            }
            if (GetLastError() != ERROR_IO_PENDING)
                return -1;
            pending_ = true;
        }
        // The pipe first: bytes written before the engine ended are still taken.
        const HANDLE waits[2] = {overlapped_.hEvent, engine_.process};
        const DWORD count = engine_.process != nullptr ? 2 : 1;
        const uint64_t now = nowMs();
        const uint64_t left = deadline > now ? deadline - now : 0;
        // INFINITE as a value would mean no timeout at all, so longer waits are held one below it.
        const DWORD wait = left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
        if (WaitForMultipleObjects(count, waits, FALSE, wait) != WAIT_OBJECT_0)
            return 0;
        pending_ = false;
        if (!GetOverlappedResult(engine_.outputPipe, &overlapped_, &got, FALSE))
            return -1;
        begin_ = 0;
        end_ = got;
    }
    return takeBuffered(buffer, length);
}

// Hands out what is there, up to length: with 100 bytes buffered, a call for 24 moves begin_ to 24
// and leaves 76 for later calls, which need no new read.
long long Win32EngineStream::takeBuffered(void* buffer, size_t length)
{
    const size_t n = std::min(length, end_ - begin_);
    std::memcpy(buffer, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<long long>(n);
}

bool Win32EngineStream::processEnded()
{
    // A wait of 0 ms only polls the process; a null handle counts as ended.
    return engine_.process == nullptr || WaitForSingleObject(engine_.process, 0) == WAIT_OBJECT_0;
}

uint64_t Win32EngineStream::nowMs()
{
    // Counts from system start, so changes to the wall clock do not move a deadline.
    return GetTickCount64();
}

void Win32EngineStream::sleepOneMs()
{
    Sleep(1);
}
