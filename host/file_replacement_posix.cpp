#include "host/file_replacement.h"

#include "host/posix_write.h"
#include "host/process_id.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace hostreplace;

namespace {

[[noreturn]] void fail(const char* sentence)
{
    throw std::runtime_error(sentence);
}

// A name no other process picks: process id, a sequence number and a random part.
std::string temporaryName(const fs::path& target)
{
    static uint64_t sequence = 0;
    static std::mt19937_64 random{std::random_device{}()};
    std::ostringstream name;
    name << '.' << target.filename().string() << '.' << hostProcessId() << '-' << ++sequence << '-'
         << random() % 1'000'000'000 << ".tmp";
    return name.str();
}

}  // namespace

HostFileReplacement::HostFileReplacement(const fs::path& path)
{
    std::error_code error;
    target_ = fs::canonical(path, error);
    if (error)
        fail(kCannotRead);
    // The lock belongs to the file, so a waiter that wakes after the file was replaced
    // holds the old one: it then locks the file now in its place.
    for (;;) {
        int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            fail(kCannotRead);
        struct stat held {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            fail(kNotAFile);
        }
        int locked = 0;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat now {};
        if (locked != 0) {
            ::close(fd);
            fail(kCannotLock);
        }
        if (fstat(fd, &held) == 0 && ::stat(target_.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            lock_ = fd;
            permissions_ = held.st_mode & 07777;
            owner_ = held.st_uid;
            group_ = held.st_gid;
            break;
        }
        ::close(fd);
    }
    // Any write bit counts for the super-user, who may write every file.
    if ((permissions_ & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0) {
        ::close(static_cast<int>(lock_));
        lock_ = -1;
        fail(kReadOnly);
    }
}

HostFileReplacement::~HostFileReplacement()
{
    if (lock_ >= 0)
        ::close(static_cast<int>(lock_));
}

void HostFileReplacement::commit(const std::vector<uint8_t>& bytes)
{
    fs::path folder = target_.parent_path();
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / temporaryName(target_);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(kCannotWrite);
    // The owner first: changing it may clear the set-id bits that the mode then restores.
    if (fchown(fd, owner_, group_) != 0) {
        // Only the super-user may give a file away; the file then belongs to us.
    }
    bool written = hostWriteAll(fd, bytes.data(), bytes.size()) && fchmod(fd, permissions_) == 0 && fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail(kCannotWrite);
    }
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);  // the rename itself reaches the disk
        ::close(folderFd);
    }
}
