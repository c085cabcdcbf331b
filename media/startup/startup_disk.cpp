/*
 * Holds one disk image through a series of reads and changes, copying it at the first change.
 * Reads share a cached validated view, which a change discards. A change moves the image into the
 * operation and stores what comes back, so there is one current image at a time.
 */
#include "media/startup/startup_disk.h"

#include <stdexcept>

StartupDisk::StartupDisk(DiskImageView image) : original_(image)
{
}

// The returned reference lasts until the next change or takeResult, which both destroy the view.
const ValidatedImageView& StartupDisk::view()
{
    if (!view_)
        view_.emplace(current());
    return *view_;
}

void StartupDisk::modifyItem(DosItemOperation operation, std::string_view dosPath, std::string_view newName)
{
    change([&](DiskImage image) { return modifyDosItem(std::move(image), operation, dosPath, newName); });
}

void StartupDisk::importItems(const std::vector<std::filesystem::path>& items, std::string_view dosFolder,
                              ConflictPolicy policy)
{
    ImportRequest request;
    request.destination = std::string(dosFolder);
    request.folderName.clear();
    request.policy = policy;
    request.makeFolder = false;
    change([&](DiskImage image) { return importIntoC(std::move(image), items, request).image; });
}

std::optional<DiskImage> StartupDisk::takeResult()
{
    if (!changed_)
        return std::nullopt;
    view_.reset();
    DiskImage image = std::move(changedImage());
    changedImage_.reset();
    return image;
}

void StartupDisk::change(const std::function<DiskImage(DiskImage)>& operation)
{
    view_.reset();
    DiskImage image = changed_ ? std::move(changedImage()) : DiskImage(original_.begin(), original_.end());
    // Set before the operation runs: if that throws, changedImage_ stays empty and later reads
    // throw instead of falling back to the original image.
    changed_ = true;
    changedImage_.reset();
    changedImage_ = operation(std::move(image));
}

DiskImageView StartupDisk::current()
{
    return changed_ ? DiskImageView(changedImage()) : original_;
}

DiskImage& StartupDisk::changedImage()
{
    if (!changedImage_)
        throw std::logic_error("a failed change left the start-up disk without an image");
    return *changedImage_;
}

std::optional<DiskImage> runOnStartupDisk(DiskImageView image, const std::function<void(StartupDisk&)>& work)
{
    StartupDisk disk(image);
    work(disk);
    // An exception from the work skips this, so a half-done series yields no image.
    return disk.takeResult();
}
