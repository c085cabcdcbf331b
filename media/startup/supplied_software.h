// Start-up pass 3: the DOS programs supplied in the assets folder's "bundled" folder
// are added where missing, retired and moved files are deleted where their content
// is still the supplied one, and folders left empty are removed. A user's file is
// never replaced.
#pragma once

#include "diskfs/disk_image.h"
#include "media/startup/startup_disk.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The changed image, or nothing when C: already matches the supplied set. Throws one
// sentence on failure.
std::optional<DiskImage> syncSuppliedSoftware(DiskImageView image, const std::filesystem::path& assetsFolder);
// The same on a disk shared with the other passes.
void syncSuppliedSoftware(StartupDisk& disk, const std::filesystem::path& assetsFolder);

// Whether the DOS folder has an entry of exactly that name; a listing failure throws.
bool guestEntryExists(StartupDisk& disk, std::string_view dosFolder, std::string_view name);
// The content of the file at the DOS path, or nothing when it is absent, a folder or
// unreadable.
std::optional<std::vector<uint8_t>> readGuestFileBytes(StartupDisk& disk, std::string_view dosPath);
