// How the start-up passes move guest files across the host: a guest file is read by
// exporting it into the staging folder and reading that copy back, and written by
// importing a staging file over it (StartupDisk::importItems).
#pragma once

#include "diskfs/validated_image_view.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// Creates the folder with any missing parents; throws the file-system error of
// "create_directories".
void createStagingFolder(const std::filesystem::path& folder);

// Exports the DOS file to the staging file (which must not exist yet) and returns
// the copy's bytes.
std::vector<uint8_t> readGuestFileThroughStaging(const ValidatedImageView& image, std::string_view dosPath,
                                                 const std::filesystem::path& stagingFile);

// Writes the bytes as the file in binary mode, replacing an earlier one; false when
// opening, writing or closing failed.
bool writeStagingFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// The whole host file, or nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> readHostFileIfReadable(const std::filesystem::path& file);
