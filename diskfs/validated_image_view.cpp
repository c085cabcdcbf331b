/*
 * Builds one Fat16Volume from the image and hands each listing, read and export to it.
 */
#include "diskfs/validated_image_view.h"

#include "diskfs/fat16_volume.h"

ValidatedImageView::ValidatedImageView(DiskImageView image) : volume_(std::make_unique<Fat16Volume>(image))
{
}

// These are defined here because unique_ptr needs the complete Fat16Volume to delete it.
ValidatedImageView::~ValidatedImageView() = default;
// The source is left without a volume: only destroy it or assign to it.
ValidatedImageView::ValidatedImageView(ValidatedImageView&&) noexcept = default;
ValidatedImageView& ValidatedImageView::operator=(ValidatedImageView&&) noexcept = default;

std::vector<DosDirEntry> ValidatedImageView::listFolder(std::string_view dosFolderPath) const
{
    return volume_->listFolder(dosFolderPath);
}

std::vector<uint8_t> ValidatedImageView::readFile(std::string_view dosFilePath) const
{
    return volume_->readFile(dosFilePath);
}

void ValidatedImageView::exportItem(std::string_view dosPath, const std::filesystem::path& windowsPath) const
{
    volume_->exportItem(dosPath, windowsPath);
}
