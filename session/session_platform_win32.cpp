/*
 * Stores Win32 file handles as integers in handle_, so the shared header needs no windows.h. Each
 * open closes the previous file first, which leaves the object closed when opening fails.
 * Exclusivity comes from the share mode given at opening, not from a separate lock.
 */
#include "session/session_platform.h"

#include <windows.h>

#include <mmsystem.h>

#include <string>

namespace {

HANDLE asHandle(intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

bool ExclusiveFile::open(const std::filesystem::path& path)
{
    close();
    // Share mode 0 makes any other open of the file fail until this handle closes; OPEN_ALWAYS
    // keeps existing contents.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

void ExclusiveFile::close()
{
    if (handle_ != kClosed)
        CloseHandle(asHandle(handle_));
    handle_ = kClosed;
}

bool AppendTextFile::open(const std::filesystem::path& path)
{
    close();
    // Append access without general write access makes each write land at the current end of file,
    // even after another process has added lines.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

void AppendTextFile::writeLine(std::string_view line)
{
    if (handle_ == kClosed)
        return;
    std::string text(line);
    text += "\r\n";
    DWORD written = 0;
    WriteFile(asHandle(handle_), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void AppendTextFile::close()
{
    if (handle_ != kClosed)
        CloseHandle(asHandle(handle_));
    handle_ = kClosed;
}

void removeFileQuietly(const std::filesystem::path& path)
{
    DeleteFileW(path.c_str());
}

void setProcessEnvironment(const std::wstring& name, const std::wstring& value)
{
    SetEnvironmentVariableW(name.c_str(), value.c_str());
}

bool beginFineTimerResolution()
{
    // A granted request must be paired with one timeEndPeriod call using the same value, 1.
    return timeBeginPeriod(1) == TIMERR_NOERROR;
}
void endFineTimerResolution()
{
    timeEndPeriod(1);
}
