/*
 * Maps a file read-only with mmap and keeps its descriptor open alongside the mapping. Mapping
 * again first releases the previous file, so spans taken from bytes() earlier become invalid.
 */
#include "host/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

MappedFile::Result MappedFile::map(const std::filesystem::path& path, uint64_t size)
{
    release();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result::CannotOpen;
    file_ = fd;
    size_ = size;
    // mmap rejects a zero length, so an empty file counts as mapped with no data.
    if (size_ == 0)
        return Result::Mapped;
    void* data = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        release();
        return Result::CannotRead;
    }
    data_ = static_cast<const uint8_t*>(data);
    return Result::Mapped;
}

MappedFile::~MappedFile()
{
    release();
}

void MappedFile::release()
{
    if (data_)
        ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
    data_ = nullptr;
    size_ = 0;
    file_ = -1;
}
