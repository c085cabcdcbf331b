/*
 * Answers folder listings from a volume that is validated whole, then reduced to its folder
 * structure so the image can go.
 */
#include "diskfs/folder_listing_snapshot.h"

#include "diskfs/fat16_volume.h"

FolderListingSnapshot::FolderListingSnapshot(DiskImageView image) : volume_(std::make_unique<Fat16Volume>(image))
{
    volume_->keepFolderStructureOnly();
}

// Defaulted here because unique_ptr needs the complete Fat16Volume to delete it.
FolderListingSnapshot::~FolderListingSnapshot() = default;
FolderListingSnapshot::FolderListingSnapshot(FolderListingSnapshot&&) noexcept = default;
FolderListingSnapshot& FolderListingSnapshot::operator=(FolderListingSnapshot&&) noexcept = default;

std::vector<DosDirEntry> FolderListingSnapshot::listFolder(std::string_view dosFolderPath) const
{
    return volume_->listFolder(dosFolderPath);
}
