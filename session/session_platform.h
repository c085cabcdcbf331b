// The Windows calls of a machine session behind thin functions: the lock file, file
// removal, the environment, the session log's file and the timer resolution (copies,
// moves, profile files and the process id are host/'s). One implementation per
// platform (session_platform_win32.cpp for the product, session_platform_posix.cpp for
// native tests).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A file opened exclusively (no sharing) for as long as the object lives.
class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile() { close(); }
    ExclusiveFile(ExclusiveFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Opens for reading and writing with no sharing, created when missing. False when
    // another holder has it (or it cannot be opened).
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return handle_ != kClosed; }
    void close();

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;  // a file descriptor or a Win32 HANDLE
};

// A text file opened for appending, shared for reading and writing with other
// processes; each line ends with the platform's line break (CR LF on Windows).
class AppendTextFile {
public:
    AppendTextFile() = default;
    ~AppendTextFile() { close(); }
    AppendTextFile(const AppendTextFile&) = delete;
    AppendTextFile& operator=(const AppendTextFile&) = delete;

    bool open(const std::filesystem::path& path);
    bool isOpen() const { return handle_ != kClosed; }
    // Writes the line and its line break and pushes them to the file; failures are ignored.
    void writeLine(std::string_view line);
    void close();

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;
};

// Copies source to target, failing when target already exists; a copy that fails
// part-way leaves no target behind.
bool copyFileCreateNew(const std::filesystem::path& source, const std::filesystem::path& target);
void removeFileQuietly(const std::filesystem::path& path);

void setProcessEnvironment(const std::wstring& name, const std::wstring& value);

// The 1 ms system timer resolution: whether it was granted, and giving it back.
bool beginFineTimerResolution();
void endFineTimerResolution();
