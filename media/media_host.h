// The operating-system calls of the media store behind one thin seam: replacing a file
// with a backup, write-through moves, copies, flushed new files, the settings file's
// profile reads, the tick count and the process id. The store's logic stays portable;
// tests wrap the seam to make single calls fail.
// Platform parts: media_host_posix.cpp, media_host_win32.cpp; the calls shared with the
// rest of the program go through host/ (media_host.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class MediaHost {
public:
    using Handle = intptr_t;
    static constexpr Handle kNoFile = -1;

    virtual ~MediaHost() = default;

    // ReplaceFileW without flags: the target's content moves to the backup name and the
    // replacement takes the target's name. On failure the names are as the system left them.
    virtual bool replaceFile(const std::filesystem::path& target, const std::filesystem::path& replacement,
                             const std::filesystem::path& backup) = 0;
    // Write-through move over an existing target (hostMoveFileReplacing).
    virtual bool moveFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
    // A copy failing when the destination exists (hostCopyFileNew).
    virtual bool copyFileNew(const std::filesystem::path& from, const std::filesystem::path& to);
    // Opens an existing file for writing and flushes it to disk (FlushFileBuffers).
    virtual bool flushFileAt(const std::filesystem::path& path) = 0;

    // A new file for writing, no sharing, failing when anything exists at the path.
    virtual Handle createNewFile(const std::filesystem::path& path) = 0;
    // One write of all bytes; written tells how many reached the file.
    virtual bool writeFile(Handle file, const uint8_t* data, size_t length, size_t& written) = 0;
    virtual bool flushFile(Handle file) = 0;
    virtual bool closeFile(Handle file) = 0;
    virtual bool deleteFile(const std::filesystem::path& path) = 0;
    // Normal attributes (an inherited read-only attribute goes); failures are the caller's to ignore.
    virtual bool setNormalAttributes(const std::filesystem::path& path);
    // The whole file, or nothing when it is missing or unreadable.
    virtual std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& path) = 0;

    // A key of a profile file (hostReadProfileString), fallback when it is missing.
    virtual std::wstring readProfileString(const std::filesystem::path& iniPath, const std::wstring& section,
                                           const std::wstring& key, const std::wstring& fallback);

    // Milliseconds since the system started (GetTickCount64) and the process id.
    virtual uint64_t tickCount() = 0;
    virtual uint32_t processId();
};

// The process's own.
MediaHost& platformMediaHost();
