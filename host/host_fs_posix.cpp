/*
 * Implements path text conversion, link tests, exclusive file creation and path identity with
 * POSIX calls. Paths are byte strings here, so wide text passes through UTF-8 in both directions
 * while narrow text is used as it is. A new file's descriptor lives in handle_ from the
 * constructor until close, which the destructor also calls.
 */
#include "host/host_fs.h"

#include "host/posix_write.h"

#include "host/host_file_stream.h"
#include "host/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <new>

std::wstring hostWideText(const std::filesystem::path& path)
{
    return util_wide_from_utf8(path.string());
}

std::filesystem::path hostPathFromWide(const std::wstring& text)
{
    return std::filesystem::path(util_utf8_from_wide(text));
}

std::filesystem::path hostPathFromUtf8(const std::string& text)
{
    return std::filesystem::path(text);
}

HostAttributes hostAttributes(const std::filesystem::path& path)
{
    struct stat info {};
    HostAttributes attributes;
    // lstat examines the link itself; stat would follow it and S_ISLNK could not be true.
    if (lstat(path.c_str(), &info) != 0)
        return attributes;
    attributes.readable = true;
    attributes.reparsePoint = S_ISLNK(info.st_mode);
    return attributes;
}

// The path's own bytes, which need not be UTF-8.
HostReadFile openHostFileForReading(const std::filesystem::path& path)
{
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        return nullptr;
    HostFile* file = new (std::nothrow) HostFile{stream, false};
    if (!file)
        std::fclose(stream);
    return HostReadFile(file);
}

HostNewFile::HostNewFile(const std::filesystem::path& path)
{
    // O_EXCL with O_CREAT makes the existence check and the creation one atomic step, and fails
    // even on a dangling symbolic link. The process umask narrows 0666.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        handle_ = fd;
}

HostNewFile::~HostNewFile()
{
    close();
}

bool HostNewFile::write(const uint8_t* data, size_t length)
{
    if (!isOpen())
        return false;
    return hostWriteAll(static_cast<int>(handle_), data, length);
}

bool HostNewFile::close()
{
    if (!isOpen())
        return true;
    int fd = static_cast<int>(handle_);
    // Cleared before closing, so a second close or the destructor cannot close a descriptor number
    // that has since been reused.
    handle_ = kClosed;
    return ::close(fd) == 0;
}

std::optional<HostFileIdentity> hostFileIdentity(const std::filesystem::path& path)
{
    struct stat info {};
    // stat follows links, so a link and its target give equal identities.
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return HostFileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::filesystem::path hostResolvedPath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        throw std::filesystem::filesystem_error("weakly_canonical", path, error);
    return resolved;
}
