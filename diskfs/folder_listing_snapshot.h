// A C: image validated once, of which only what folder listings read is kept (the
// allocation tables, the root directory and every folder's clusters): listings give the
// same results and sentences as listDosFolder on that image, without the image, for as
// long as the caller knows the image is unchanged.
#pragma once

#include "diskfs/disk_image.h"
#include "diskfs/dos_items.h"

#include <memory>
#include <string_view>
#include <vector>

class Fat16Volume;

class FolderListingSnapshot {
public:
    // Validates the image whole; throws with the sentence of the first failing check.
    // The image is not needed afterwards.
    explicit FolderListingSnapshot(DiskImageView image);
    ~FolderListingSnapshot();
    FolderListingSnapshot(FolderListingSnapshot&&) noexcept;
    FolderListingSnapshot& operator=(FolderListingSnapshot&&) noexcept;

    std::vector<DosDirEntry> listFolder(std::string_view dosFolderPath) const;

private:
    std::unique_ptr<Fat16Volume> volume_;
};
