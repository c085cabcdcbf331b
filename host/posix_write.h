// POSIX only: writing all of a buffer, and flushing a folder's entries.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

// Writes all of a buffer to a file descriptor, retrying interrupted and partial
// writes. False when the descriptor takes no more.
inline bool hostWriteAll(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        ssize_t put = ::write(fd, data, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}

// Flushes the folder holding path, so a rename or new name in it reaches the disk.
inline bool hostSyncFolderOf(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
