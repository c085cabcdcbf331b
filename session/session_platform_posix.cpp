/*
 * Keeps each open file as a descriptor in handle_, with -1 meaning closed, and gets exclusivity
 * from flock. The fine timer has no counterpart here, so its request is refused and its release
 * does nothing.
 */
#include "session/session_platform.h"

#include "host/utf8.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

bool ExclusiveFile::open(const fs::path& path)
{
    close();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The lock belongs to this open file description, so a second open of the same path is refused
    // even inside this process. LOCK_NB turns that into an immediate false instead of a wait.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

void ExclusiveFile::close()
{
    if (handle_ != kClosed)
        ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

bool AppendTextFile::open(const fs::path& path)
{
    close();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    handle_ = fd;
    return true;
}

void AppendTextFile::writeLine(std::string_view line)
{
    if (handle_ == kClosed)
        return;
    std::string text(line);
    text += '\n';
    // Text and break go out in one append, so another writer's line does not land between them.
    ssize_t ignored = ::write(static_cast<int>(handle_), text.data(), text.size());
    (void)ignored;
}

void AppendTextFile::close()
{
    if (handle_ != kClosed)
        ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

void removeFileQuietly(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
}

void setProcessEnvironment(const std::wstring& name, const std::wstring& value)
{
    ::setenv(util_utf8_from_wide(name).c_str(), util_utf8_from_wide(value).c_str(), 1);
}

bool beginFineTimerResolution()
{
    return false;
}
void endFineTimerResolution()
{
}
