// Where an export of C: goes: the DOS path it takes, the Windows folder's base name and the
// first free folder name in the chosen Windows folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

inline constexpr wchar_t kWholeDiskExportName[] = L"Oxbrin-C-export";

// The root for the whole disk; else the selected item of the folder, or the folder itself.
std::string exportDosPath(bool wholeDisk, const std::string& dosFolder, const std::optional<std::string>& selected);
// The exported item's name (widened); the whole disk's name for the whole disk and for
// the root, which has no name.
std::wstring exportBaseName(bool wholeDisk, const std::string& dosPath);
// folder\base, or the first free folder\base-N (N = 1, 2, ...). A file-system error other
// than a missing path throws a filesystem_error naming "exists".
std::filesystem::path freeExportFolder(const std::filesystem::path& folder, const std::wstring& baseName);
