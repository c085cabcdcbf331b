#include "session/session_platform.h"

#include <windows.h>

#include <mmsystem.h>

#include <string>
#include <vector>

namespace {

HANDLE asHandle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

bool ExclusiveFile::open(const std::filesystem::path& path)
{
    close();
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
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool copyFileCreateNew(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    if (CopyFileW(source.c_str(), target.c_str(), TRUE))
        return true;
    // What the failed copy created goes; a file made meanwhile by another copier stays.
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        DeleteFileW(target.c_str());
    return false;
}

MoveOutcome moveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveOutcome::Moved;
    DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveOutcome::TargetExists
                                                                       : MoveOutcome::Failed;
}

bool moveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeFileQuietly(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }

void clearReadOnlyAttribute(const std::filesystem::path& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

std::optional<std::wstring> readProfileString(const std::filesystem::path& file, const std::wstring& section,
                                              const std::wstring& key)
{
    // A default that no real value can be tells a missing key from an empty one.
    const wchar_t* missing = L"\x1F<missing>\x1F";
    std::vector<wchar_t> buffer(256);
    GetPrivateProfileStringW(section.c_str(), key.c_str(), missing, buffer.data(),
                             static_cast<DWORD>(buffer.size()), file.c_str());
    std::wstring value(buffer.data());
    if (value == missing)
        return std::nullopt;
    return value;
}

bool writeProfileString(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                        const std::wstring& value)
{
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

void setProcessEnvironment(const std::wstring& name, const std::wstring& value)
{
    SetEnvironmentVariableW(name.c_str(), value.c_str());
}

uint32_t currentProcessId() { return GetCurrentProcessId(); }

bool beginFineTimerResolution() { return timeBeginPeriod(1) == TIMERR_NOERROR; }
void endFineTimerResolution() { timeEndPeriod(1); }
