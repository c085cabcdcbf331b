/*
 * Maps an image read-only while the object is being constructed, throwing when the image is too
 * large, cannot be opened or cannot be mapped. The size is read by path before the file is opened,
 * then checked again on the open handle. Once open, the handle denies writers until the destructor
 * releases it.
 */
#include "host/mapped_image_file.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"

#include <windows.h>

#include <stdexcept>

MappedImageFile::MappedImageFile(const std::filesystem::path& path)
{
    size_ = hostFileSize(path);
    if (size_ > fat16::kMaxImageBytes)
        throw std::runtime_error("Images larger than 512 MB are not supported by this PC/XT configuration.");
    // Other readers may share the file; writers may not while it is mapped.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("The image cannot be read. Check permissions and whether another application is using it.");
    file_ = reinterpret_cast<intptr_t>(file);
    LARGE_INTEGER actual{};
    // Catches a file that changed between the measurement by path and the opening.
    if (!GetFileSizeEx(file, &actual) || static_cast<uint64_t>(actual.QuadPart) != size_) {
        // A throwing constructor skips the destructor, so each failure after opening releases the
        // handle itself.
        release();
        throw std::runtime_error("The image changed or could not be fully read.");
    }
    if (size_ == 0)
        return;
    // Zero for both maximum-size halves means the file's current size, which is why an empty file
    // must return earlier.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        release();
        throw std::runtime_error("The image changed or could not be fully read.");
    }
    // The view keeps the mapping object alive on its own.
    data_ = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size_)));
    CloseHandle(mapping);
    if (!data_) {
        release();
        throw std::runtime_error("The image changed or could not be fully read.");
    }
}

MappedImageFile::~MappedImageFile()
{
    release();
}

void MappedImageFile::release()
{
    if (data_)
        UnmapViewOfFile(data_);
    if (file_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(file_));
    data_ = nullptr;
    file_ = -1;
}
