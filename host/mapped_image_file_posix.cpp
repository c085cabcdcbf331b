/*
 * Maps an image in the constructor, which either completes or throws, so an existing object has
 * its file open. The size is measured first and checked against the limit before anything is
 * opened.
 */
#include "host/mapped_image_file.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

MappedImageFile::MappedImageFile(const std::filesystem::path& path)
{
    size_ = hostFileSize(path);
    if (size_ > fat16::kMaxImageBytes)
        throw std::runtime_error("Images larger than 512 MB are not supported by this PC/XT configuration.");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("The image cannot be read. Check permissions and whether another application is using it.");
    file_ = fd;
    // mmap refuses a zero length; an empty image keeps a null pointer and size 0.
    if (size_ == 0)
        return;
    void* data = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        // The destructor does not run when a constructor throws, so the descriptor must be closed
        // here.
        release();
        throw std::runtime_error("The image changed or could not be fully read.");
    }
    data_ = static_cast<const uint8_t*>(data);
}

MappedImageFile::~MappedImageFile()
{
    release();
}

void MappedImageFile::release()
{
    if (data_)
        ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
    data_ = nullptr;
    file_ = -1;
}
