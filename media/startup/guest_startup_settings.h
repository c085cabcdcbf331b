// Start-up pass 2: the banner AUTOEXEC.BAT prints, README.TXT, the PATH lines that
// reach the supplied tools, and the serial mouse for Windows 3.x installations.
#pragma once

#include "diskfs/disk_image.h"
#include "media/startup/startup_disk.h"

#include <filesystem>
#include <optional>

// The changed image, or nothing when every rule found its work done. Throws one
// sentence on failure. Temporary files go into the staging folder, which is created
// when missing.
std::optional<DiskImage> applyGuestStartupSettings(DiskImageView image, const std::filesystem::path& stagingFolder);
// The same on a disk shared with the other passes.
void applyGuestStartupSettings(StartupDisk& disk, const std::filesystem::path& stagingFolder);
