// A whole image file mapped read-only, for read-only C: operations (validating,
// listing, reading, exporting) without copying the file into memory: only the pages
// those operations touch are read. The same limits and sentences as readImageFile.
// While mapped, the file is opened without write sharing on Windows; on POSIX another
// process must not shorten it meanwhile.
// Platform parts: mapped_image_file_posix.cpp, mapped_image_file_win32.cpp.
#pragma once

#include "diskfs/disk_image.h"

#include <cstdint>
#include <filesystem>

class MappedImageFile {
public:
    explicit MappedImageFile(const std::filesystem::path& path);
    ~MappedImageFile();
    MappedImageFile(const MappedImageFile&) = delete;
    MappedImageFile& operator=(const MappedImageFile&) = delete;

    DiskImageView view() const { return DiskImageView(data_, static_cast<size_t>(size_)); }

private:
    void release();

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    intptr_t file_ = -1;  // a file descriptor or a Win32 file HANDLE, open while mapped
};
