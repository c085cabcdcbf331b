// A C: image validated once and then read any number of times: folder listings, DOS
// file contents and exports give the same results and sentences as the single calls
// of dos_items.h and dos_export.h, without checking the whole image again each time.
// The image must outlive the view and stay unchanged while it is looked at.
#pragma once

#include "diskfs/disk_image.h"
#include "diskfs/dos_items.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

class Fat16Volume;

class ValidatedImageView {
public:
    // Throws with the sentence of the first failing check.
    explicit ValidatedImageView(DiskImageView image);
    ~ValidatedImageView();
    ValidatedImageView(ValidatedImageView&&) noexcept;
    ValidatedImageView& operator=(ValidatedImageView&&) noexcept;

    std::vector<DosDirEntry> listFolder(std::string_view dosFolderPath) const;
    std::vector<uint8_t> readFile(std::string_view dosFilePath) const;
    void exportItem(std::string_view dosPath, const std::filesystem::path& windowsPath) const;

private:
    std::unique_ptr<Fat16Volume> volume_;
};
