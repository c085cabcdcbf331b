// The three start-up passes over C:, in order, each on the image the one before left.
#pragma once

#include "diskfs/disk_image.h"

#include <filesystem>
#include <optional>

// The changed image when any pass changed it, else nothing. The first failing pass
// ends the run with its sentence; nothing of the earlier passes is kept then.
std::optional<DiskImage> runStartupPasses(DiskImage image, const std::filesystem::path& assetsFolder,
                                          const std::filesystem::path& stagingFolder);
