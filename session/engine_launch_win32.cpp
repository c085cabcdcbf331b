/*
 * Starts a child process with piped input and output inside a job that kills it when the job
 * handle closes, and gives a byte stream over those pipes. launchEngineProcess fills an
 * EngineProcess, closeEngineProcess releases it, and Win32EngineStream reads and writes through
 * it. To wait for output and process end together, the stream leaves a one-byte overlapped read
 * pending; that byte is stashed on arrival and must be handed out before anything still in the
 * pipe.
 */
#include "session/engine_launch_win32.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPipeBufferBytes = 65536;
constexpr DWORD kLogPathChars = 32768;

void closeHandle(HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    // Cleared so that a second close of the same variable does nothing.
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

// A pipe whose reading end (ours, not inheritable) takes overlapped reads, so that a
// wait can end on output or on the process's end; the writing end is inheritable.
bool createOverlappedReadPipe(HANDLE& readEnd, HANDLE& writeEnd, DWORD bufferBytes)
{
    // Anonymous pipes cannot do overlapped reads, so a named one is used. Process id, serial and
    // tick count make the name unique, and FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if
    // the name is already taken.
    static std::atomic<uint32_t> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\oxbrin-engine-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
    readEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, bufferBytes, 0, nullptr);
    if (readEnd == INVALID_HANDLE_VALUE) {
        readEnd = nullptr;
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writeEnd == INVALID_HANDLE_VALUE) {
        writeEnd = nullptr;
        // The reading end stays open here; the caller releases it along with the rest of the
        // launch.
        return false;
    }
    return true;
}

}  // namespace

HANDLE openEngineErrorOutput()
{
    std::vector<wchar_t> path(kLogPathChars);
    const DWORD n = GetEnvironmentVariableW(L"OXBRIN_ENGINE_LOG", path.data(), kLogPathChars);
    // Zero means unset or empty; a value of at least the buffer size means that the path did not
    // fit. Both fall through to NUL.
    if (n > 0 && n < kLogPathChars) {
        // With append access alone, each write lands at the end of the file, so earlier log text
        // is kept.
        HANDLE log = openInheritable(path.data(), FILE_APPEND_DATA, OPEN_ALWAYS);
        if (log != nullptr)
            return log;
    }
    return openInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
}

// On failure everything opened so far is closed, `out` is left empty and `error` is set. An
// errorOutput passed in must be inheritable and remains the caller's to close; null stands for
// NUL, opened and closed here.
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
    // Our end of the input pipe must not be inherited: a child holding a copy of it would never
    // see its own input end.
    if (!createPipe(childInput, out.inputPipe, limits.inputPipeBytes) ||
        !createOverlappedReadPipe(out.outputPipe, childOutput, kPipeBufferBytes) ||
        !SetHandleInformation(out.inputPipe, HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(out.outputPipe, HANDLE_FLAG_INHERIT, 0) || childError == nullptr) {
        closeLaunchHandles();
        closeEngineProcess(out);
        error = "The AT engine's pipes could not be created.";
        return false;
    }

    // The child inherits just these three handles, whatever else in this process is inheritable.
    // The attribute list keeps a pointer to this array, so it must live until the process has been
    // created.
    HANDLE inherited[3] = {childInput, childOutput, childError};
    SIZE_T listBytes = 0;
    // This first call is expected to fail; it only reports the size needed.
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
    // CreateProcessW may write into its command line, so it gets a copy.
    std::wstring mutableCommandLine = commandLine;
    // Created suspended, so that none of its code runs before it belongs to the job.
    const bool created =
        listSet && CreateProcessW(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                  currentDirectory.c_str(), &startup.StartupInfo, &info) != FALSE;
    DeleteProcThreadAttributeList(attributes);
    // Our copies of the child's ends must go now: while a writing end stays open here, the output
    // pipe would not break when the child exits.
    closeLaunchHandles();
    if (!created) {
        closeEngineProcess(out);
        error = kEngineCouldNotStartMessage;
        return false;
    }
    out.process = info.hProcess;

    JOBOBJECT_EXTENDED_LIMIT_INFORMATION jobLimits{};
    jobLimits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Zero sets no memory limit.
    if (limits.processMemoryBytes > 0) {
        jobLimits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        jobLimits.ProcessMemoryLimit = limits.processMemoryBytes;
    }
    out.job = CreateJobObjectW(nullptr, nullptr);
    if (out.job == nullptr ||
        !SetInformationJobObject(out.job, JobObjectExtendedLimitInformation, &jobLimits, sizeof jobLimits) ||
        !AssignProcessToJobObject(out.job, out.process)) {
        // The job cannot end a process it does not hold, so the still suspended child is ended
        // directly.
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

// Closing the job, its last handle, ends a process that is still running; closing the process
// handle alone would not. Repeating the call is harmless, since each handle is nulled.
void closeEngineProcess(EngineProcess& engine)
{
    closeHandle(engine.inputPipe);
    closeHandle(engine.outputPipe);
    closeHandle(engine.process);
    closeHandle(engine.job);
}

bool waitForEngineExit(const EngineProcess& engine, DWORD timeoutMs)
{
    return engine.process == nullptr || WaitForSingleObject(engine.process, timeoutMs) == WAIT_OBJECT_0;
}

// Blocks until some bytes have arrived or the read has failed, so the OVERLAPPED on this stack is
// finished with before returning. Gives the count, which may be less than `length`, or -1.
long long readOverlappedPipe(HANDLE pipe, void* buffer, DWORD length, HANDLE event)
{
    OVERLAPPED read{};
    read.hEvent = event;
    if (event != nullptr)
        ResetEvent(event);
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, length, nullptr, &read) && GetLastError() != ERROR_IO_PENDING)
        return -1;
    if (!GetOverlappedResult(pipe, &read, &got, TRUE))
        return -1;
    return got;
}

// The event is manual-reset, so it stays signalled until the next read resets it.
Win32EngineStream::Win32EngineStream(const EngineProcess& engine)
    : engine_(engine), readDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

Win32EngineStream::~Win32EngineStream()
{
    cancelPendingRead();
    if (readDone_ != nullptr)
        CloseHandle(readDone_);
}

// A pending read still targets pendingByte_ and pendingRead_, so it must have ended before this
// object goes away.
void Win32EngineStream::cancelPendingRead()
{
    if (!pending_)
        return;
    if (engine_.outputPipe != nullptr) {
        CancelIoEx(engine_.outputPipe, &pendingRead_);
        // Cancelling only asks; the wait sees the read really end. A byte that got in first is
        // stashed.
        collectPendingRead(true);
    } else {
        // Closing the pipe cancelled the read; its end is signalled on the event.
        WaitForSingleObject(readDone_, 1000);
    }
    pending_ = false;
}

// Turns a finished read into the stashed byte. Without `wait`, an unfinished read stays pending;
// any other error, such as a broken or cancelled pipe, ends it with no byte.
void Win32EngineStream::collectPendingRead(bool wait)
{
    if (!pending_ || engine_.outputPipe == nullptr)
        return;
    DWORD got = 0;
    if (GetOverlappedResult(engine_.outputPipe, &pendingRead_, &got, wait ? TRUE : FALSE)) {
        pending_ = false;
        stashed_ = got == 1;
    } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
        pending_ = false;
    }
}

std::optional<DWORD> Win32EngineStream::pipeBytes()
{
    DWORD waiting = 0;
    if (engine_.outputPipe == nullptr || !PeekNamedPipe(engine_.outputPipe, nullptr, 0, nullptr, &waiting, nullptr))
        return std::nullopt;
    return waiting;
}

long long Win32EngineStream::write(const void* data, size_t length)
{
    DWORD written = 0;
    // The length check keeps the cast to DWORD from cutting the count short.
    if (engine_.inputPipe == nullptr || length > MAXDWORD ||
        !WriteFile(engine_.inputPipe, data, static_cast<DWORD>(length), &written, nullptr))
        return -1;
    return written;
}

// Nothing means that the pipe is gone and no byte is left. A stashed byte still counts after the
// pipe breaks, so the last output is not lost; with 5 bytes in the pipe and one stashed, the
// answer is 6.
std::optional<size_t> Win32EngineStream::available()
{
    collectPendingRead(false);
    const std::optional<DWORD> waiting = pipeBytes();
    if (!waiting)
        return stashed_ ? std::optional<size_t>(1) : std::nullopt;
    return size_t{*waiting} + (stashed_ ? 1 : 0);
}

// Takes only what is already there, so it does not wait for more output. With one byte stashed, 5
// in the pipe and room for 10, it asks the pipe for 5 and returns 6. A broken pipe with nothing
// stashed gives 0 here; available() is what tells it from a quiet one.
long long Win32EngineStream::read(void* buffer, size_t length)
{
    if (engine_.outputPipe == nullptr)
        return -1;
    if (length == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Bytes in the pipe while a read is pending mean that the read has its byte.
    if (pending_ && pipeBytes().value_or(0) > 0)
        collectPendingRead(true);
    size_t done = 0;
    if (stashed_) {
        out[0] = pendingByte_;
        stashed_ = false;
        done = 1;
    }
    // A pending read owns the next byte to arrive; a second read beside it would mix up the order
    // and share its event.
    if (pending_ || done == length)
        return static_cast<long long>(done);
    const DWORD waiting = pipeBytes().value_or(0);
    if (waiting == 0)
        return static_cast<long long>(done);
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(length - done, waiting));
    const long long got = readOverlappedPipe(engine_.outputPipe, out + done, ask, readDone_);
    // The stashed byte is already in the buffer, so it is returned rather than lost to the error.
    if (got < 0)
        return done > 0 ? static_cast<long long>(done) : -1;
    return static_cast<long long>(done) + got;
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

// Returns on output, process end or timeout, without saying which. A read that outlives the
// timeout stays pending, and the next call waits on it again instead of starting another.
void Win32EngineStream::waitForOutput(uint64_t limitMs)
{
    // The cap also keeps a huge limit from being cut to a wrong DWORD or becoming INFINITE.
    const DWORD timeout = static_cast<DWORD>(std::min<uint64_t>(limitMs, 60'000));
    if (engine_.outputPipe == nullptr || readDone_ == nullptr) {
        // With nothing to wait on, a short sleep keeps a polling caller from spinning.
        Sleep(std::min<DWORD>(timeout, 1));
        return;
    }
    collectPendingRead(false);
    if (stashed_ || pipeBytes().value_or(0) > 0)
        return;
    if (!pending_) {
        pendingRead_ = OVERLAPPED{};
        pendingRead_.hEvent = readDone_;
        ResetEvent(readDone_);
        if (ReadFile(engine_.outputPipe, &pendingByte_, 1, nullptr, &pendingRead_)) {
            // Set first because collectPendingRead does nothing unless a read is pending.
            pending_ = true;  // done at once: collected below
            collectPendingRead(true);
            return;
        }
        if (GetLastError() != ERROR_IO_PENDING)
            return;  // a broken pipe: the next look at the stream tells
        pending_ = true;
    }
    HANDLE ends[2] = {readDone_, engine_.process};
    WaitForMultipleObjects(engine_.process != nullptr ? 2 : 1, ends, FALSE, timeout);
}
