// A whole image file mapped read-only, for read-only C: operations (validating,
// listing, reading, exporting) without copying the file into memory: only the pages
// those operations touch are read. The same limits and sentences as readImageFile.
#pragma once

#include "diskfs/disk_image.h"
#include "host/mapped_file.h"

#include <filesystem>

class MappedImageFile {
public:
    explicit MappedImageFile(const std::filesystem::path& path);

    DiskImageView view() const { return file_.bytes(); }

private:
    MappedFile file_;
};
