// The Windows-side files and folders that C: operations read and write: path text,
// the reparse-point test, a create-new file, shared reading, and std::filesystem
// calls whose errors name the failing operation ("status", "file_size"...).
// Platform parts: host_fs_posix.cpp, host_fs_win32.cpp.
#pragma once

#include "host/host_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Wide text of a path (UTF-16 on Windows; decoded from UTF-8 on POSIX), and back.
std::wstring hostWideText(const std::filesystem::path& path);
std::filesystem::path hostPathFromWide(const std::wstring& text);
std::filesystem::path hostPathFromUtf8(const std::string& text);
// The text after the last '\' or '/'.
std::wstring lastPathComponent(const std::wstring& path);

// GetFileAttributesW: whether the attributes could be read, and whether they carry
// the reparse-point attribute (links, junctions, cloud placeholders). On POSIX a
// symbolic link counts as a reparse point.
struct HostAttributes {
    bool readable = false;
    bool reparsePoint = false;
};
HostAttributes hostAttributes(const std::filesystem::path& path);

// A file opened for reading raw bytes, shared with other readers and writers.
struct HostFileCloser {
    void operator()(HostFile* file) const { util_file_close(file); }
};
using HostReadFile = std::unique_ptr<HostFile, HostFileCloser>;
HostReadFile openHostFileForReading(const std::filesystem::path& path);

// A new file created for writing raw bytes; creation fails when anything exists at
// the path, so an existing file is never written into.
class HostNewFile {
public:
    explicit HostNewFile(const std::filesystem::path& path);
    ~HostNewFile();
    HostNewFile(const HostNewFile&) = delete;
    HostNewFile& operator=(const HostNewFile&) = delete;

    bool isOpen() const { return handle_ != kClosed; }
    bool write(const uint8_t* data, size_t length);
    // Closes the file; false when the close failed.
    bool close();

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;  // a file descriptor or a Win32 HANDLE
};

// std::filesystem calls that throw std::filesystem::filesystem_error naming the operation.
// A missing path gives file_type::not_found without an error.
std::filesystem::file_status hostStatus(const std::filesystem::path& path);
// The absolute path with every link, junction, "." and ".." resolved as far as the path
// exists (what the file system would reach); the rest is appended as written, normalized.
// Errors throw naming "weakly_canonical".
std::filesystem::path hostResolvedPath(const std::filesystem::path& path);
uint64_t hostFileSize(const std::filesystem::path& path);
// What a path reaches with every link followed: the volume and the file on it (device
// and inode; volume serial number and file index on Windows). Two paths with equal
// identities name one file or folder. Nothing when the path cannot be opened.
struct HostFileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const HostFileIdentity&) const = default;
};
std::optional<HostFileIdentity> hostFileIdentity(const std::filesystem::path& path);
bool hostExists(const std::filesystem::path& path);
// True when the folder was created, false when a folder already exists there.
bool hostCreateDirectory(const std::filesystem::path& path);
// The folder and its missing parents; errors name "create_directories".
void hostCreateDirectories(const std::filesystem::path& path);
// The absolute form of a path, without touching the file system; errors name "absolute".
std::filesystem::path hostAbsolutePath(const std::filesystem::path& path);
// The folder's children in the order the file system returns them.
std::vector<std::filesystem::path> hostFolderChildren(const std::filesystem::path& path);
