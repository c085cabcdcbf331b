/*
 * Implements the media store's file calls with POSIX descriptors, which travel through
 * MediaHost::Handle as integers. A new file goes through createNewFile, writeFile, flushFile and
 * closeFile in that order, and the caller owns the descriptor until closeFile. Failures come back
 * as false, kNoFile or nothing, without the errno value.
 */
#include "media/media_host.h"

#include "host/posix_write.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

namespace fs = std::filesystem;

namespace {

// One write call may take only part of the data, so this repeats until all is written; on failure,
// written tells how far it got.
bool writeAll(int fd, const uint8_t* data, size_t length, size_t& written)
{
    written = 0;
    while (written < length) {
        ssize_t put = ::write(fd, data + written, length - written);
        // A signal interrupted the call before any byte was written, so the same piece is tried
        // again.
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<size_t>(put);
    }
    return true;
}

class PosixMediaHost final : public MediaHost {
public:
    // The old content keeps a second name first, so the target's name always holds a
    // whole file: a crash at any point leaves the old or the new content there.
    bool replaceFile(const fs::path& target, const fs::path& replacement, const fs::path& backup) override
    {
        // link fails when the backup name already exists or lies on another file system; the
        // target is then untouched.
        if (::link(target.c_str(), backup.c_str()) != 0)
            return false;
        if (::rename(replacement.c_str(), target.c_str()) != 0) {
            ::unlink(backup.c_str());
            return false;
        }
        hostSyncFolderOf(target);
        // A backup in the same folder is already covered by the call above.
        if (backup.parent_path() != target.parent_path())
            hostSyncFolderOf(backup);
        return true;
    }

    bool flushFileAt(const fs::path& path) override
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool flushed = ::fsync(fd) == 0;
        // close comes first in the condition so that the descriptor is released even when fsync
        // failed.
        return ::close(fd) == 0 && flushed;
    }

    Handle createNewFile(const fs::path& path) override
    {
        // O_EXCL makes an existing name an error, a symbolic link included, so no file is
        // overwritten.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        return fd < 0 ? kNoFile : fd;
    }

    bool writeFile(Handle file, const uint8_t* data, size_t length, size_t& written) override
    {
        return writeAll(static_cast<int>(file), data, length, written);
    }

    bool flushFile(Handle file) override { return ::fsync(static_cast<int>(file)) == 0; }

    bool closeFile(Handle file) override { return ::close(static_cast<int>(file)) == 0; }

    bool deleteFile(const fs::path& path) override { return ::unlink(path.c_str()) == 0; }

    // An empty file gives an empty vector, which differs from the nullopt of a failure.
    std::optional<std::vector<uint8_t>> readFile(const fs::path& path) override
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        std::vector<uint8_t> bytes;
        uint8_t buffer[65536];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (got == 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        ::close(fd);
        return bytes;
    }

    uint64_t tickCount() override
    {
        timespec now{};
        // The monotonic clock does not jump when the system time is set. 2 s and 500,000,000 ns
        // give 2500.
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
    }
};

}  // namespace

MediaHost& platformMediaHost()
{
    // Created on the first call and shared by all callers.
    static PosixMediaHost host;
    return host;
}
