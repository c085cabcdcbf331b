// Start-up pass 1: the serial mouse driver of the assets folder in C:\OXBMOUSE, and
// AUTOEXEC.BAT loading a mouse driver.
#pragma once

#include "diskfs/disk_image.h"
#include "media/startup/startup_disk.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The two lines put in front of AUTOEXEC.BAT, each with its CR LF.
extern const std::string_view kMouseDriverStartupLines;

// The changed image, or nothing when C: already has the supplied driver and a line
// loading a driver. Throws one sentence on failure. Temporary files go into the
// staging folder, which is created when missing.
std::optional<DiskImage> installDosMouseDriver(DiskImageView image, const std::filesystem::path& assetsFolder,
                                               const std::filesystem::path& stagingFolder);
// The same on a disk shared with the other passes.
void installDosMouseDriver(StartupDisk& disk, const std::filesystem::path& assetsFolder,
                           const std::filesystem::path& stagingFolder);
