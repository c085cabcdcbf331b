// Files the media store writes durably: unique names in the data folder's folders and
// a new file written whole and flushed before it is closed.
#pragma once

#include "media/media_host.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// prefix, tick count, "-", process id, "-", sequence number, ".img". The sequence is
// process-wide and starts at 1; nothing is created or checked.
std::wstring makeUniqueName(MediaHost& host, const std::wstring& prefix);

// Creates a file that must not exist yet with all the bytes, flushed. Throws
// std::runtime_error; after a failed write or flush the file is deleted again.
void writeNewFileFlushed(MediaHost& host, const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

namespace mediatext {
inline constexpr char kUpdateNotCreated[] = "The disk update could not be created. Check free space and permissions.";
inline constexpr char kUpdateNotSaved[] = "The disk update could not be saved. The original image is unchanged.";
}  // namespace mediatext
