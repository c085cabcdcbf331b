// POSIX only: writes all of a buffer to a file descriptor, retrying interrupted and
// partial writes. False when the descriptor takes no more.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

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
