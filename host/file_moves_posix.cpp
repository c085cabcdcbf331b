/*
 * Implements the file moves with POSIX calls. The two operations that must not replace a target
 * let the kernel detect it, through an exclusive create or a hard link, so no gap opens between a
 * check and the action.
 */
#include "host/file_moves.h"

#include "host/posix_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

FileMoveOutcome hostCopyFileNew(const std::filesystem::path& source, const std::filesystem::path& target)
{
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FileMoveOutcome::Failed;
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // Saved first, because close may change errno.
        bool exists = errno == EEXIST;
        ::close(in);
        return exists ? FileMoveOutcome::TargetExists : FileMoveOutcome::Failed;
    }
    std::vector<uint8_t> buffer(1 << 20);
    bool copied = true;
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            copied = false;
        if (got <= 0)
            break;
        if (!hostWriteAll(out, buffer.data(), static_cast<size_t>(got))) {
            copied = false;
            break;
        }
    }
    ::close(in);
    // close stands on the left so that it runs even after a failed copy; its own error also fails
    // the copy.
    copied = ::close(out) == 0 && copied;
    return copied ? FileMoveOutcome::Done : FileMoveOutcome::Failed;
}

FileMoveOutcome hostMoveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // A hard link fails with EEXIST rather than replacing; then the source goes.
    if (::link(source.c_str(), target.c_str()) != 0)
        return errno == EEXIST ? FileMoveOutcome::TargetExists : FileMoveOutcome::Failed;
    ::unlink(source.c_str());
    return FileMoveOutcome::Done;
}

bool hostMoveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (::rename(source.c_str(), target.c_str()) != 0)
        return false;
    // False can therefore also mean that the rename took place but the sync failed.
    return hostSyncFolderOf(target);
}

bool hostClearReadOnly(const std::filesystem::path& path)
{
    struct stat info {};
    // Keeps the other mode bits and adds only the owner's write bit: 0444 becomes 0644.
    return ::stat(path.c_str(), &info) == 0 && ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool hostSetNormalAttributes(const std::filesystem::path& path)
{
    return hostClearReadOnly(path);
}
