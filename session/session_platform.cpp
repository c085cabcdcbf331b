#include "session/session_platform.h"

#include "host/file_moves.h"
#include "host/host_fs.h"

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = kClosed;
    }
    return *this;
}

bool copyFileCreateNew(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (hostAttributes(target).readable)
        return false;
    FileMoveOutcome copied = hostCopyFileNew(source, target);
    // What the failed copy created goes; a file made meanwhile by another copier stays.
    if (copied == FileMoveOutcome::Failed)
        removeFileQuietly(target);
    return copied == FileMoveOutcome::Done;
}
