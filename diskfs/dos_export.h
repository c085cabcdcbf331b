// Export of a DOS file, a DOS folder with everything in it, or the whole root of C:
// to a Windows path that does not exist yet. The image is never changed.
#pragma once

#include "diskfs/disk_image.h"

#include <filesystem>
#include <string_view>

void exportDosItem(DiskImageView image, std::string_view dosPath, const std::filesystem::path& windowsPath);
