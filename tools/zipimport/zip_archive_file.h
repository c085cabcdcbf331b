// The archive file read whole into memory for the reader.
#pragma once

#include "tools/zipimport/zip_catalog.h"

#include <filesystem>
#include <memory>

namespace zipimport {

// No archive whose contents fit the import limits comes near this size.
inline constexpr uint64_t kLargestArchiveBytes = 1ull << 30;

class ZipArchiveFile {
public:
    // Throws std::runtime_error when the file cannot be read, ZipRefused when it is too large.
    explicit ZipArchiveFile(const std::filesystem::path& path);
    ArchiveBytes bytes() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

}  // namespace zipimport
