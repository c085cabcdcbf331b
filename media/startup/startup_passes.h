// The three start-up passes over C:, in order, each on the image the one before left.
#pragma once

#include "diskfs/disk_image.h"

#include <filesystem>
#include <optional>

// The changed image when any pass changed it, else nothing. The passes read the
// given image, validated once, until one of them has to change it; it is never
// written. The first failing pass ends the run with its sentence; nothing of the
// earlier passes is kept then.
std::optional<DiskImage> runStartupPasses(DiskImageView image, const std::filesystem::path& assetsFolder,
                                          const std::filesystem::path& stagingFolder);
