// The C: image the start-up passes share. While nothing has changed it is the caller's
// read-only image, validated once and read through that one validated view; the first
// change takes a copy, every change goes through the by-value operations of diskfs,
// and the next read validates the changed image once.
#pragma once

#include "diskfs/disk_image.h"
#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "diskfs/validated_image_view.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class StartupDisk {
public:
    // The image must outlive the disk; it is never written.
    explicit StartupDisk(DiskImageView image);
    StartupDisk(const StartupDisk&) = delete;
    StartupDisk& operator=(const StartupDisk&) = delete;

    // The current image, for reading. Throws the sentence of the failing check.
    const ValidatedImageView& view();

    // The current image with the item changed (modifyDosItem).
    void modifyItem(DosItemOperation operation, std::string_view dosPath, std::string_view newName);
    // The current image after importing the host items into the DOS folder under the
    // policy, without a container folder and without questions (importIntoC).
    void importItems(const std::vector<std::filesystem::path>& items, std::string_view dosFolder,
                     ConflictPolicy policy);

    // The changed image, or nothing when no change was made; the disk holds no image
    // afterwards.
    std::optional<DiskImage> takeResult();

private:
    void change(const std::function<DiskImage(DiskImage)>& operation);
    DiskImageView current();
    DiskImage& changedImage();

    DiskImageView original_;
    bool changed_ = false;
    std::optional<DiskImage> changedImage_;  // empty after a change that failed
    std::optional<ValidatedImageView> view_;
};

// Runs the work on a disk of its own over the image: the changed image, or nothing
// when the work changed nothing.
std::optional<DiskImage> runOnStartupDisk(DiskImageView image, const std::function<void(StartupDisk&)>& work);
