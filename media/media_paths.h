// Path rules of the media store: containment in the data folder, the saved drive
// paths of "media.ini", and equality of recent-list entries.
#pragma once

#include <filesystem>
#include <string>

// Both paths made weakly canonical (a file-system error is raised naming
// "weakly_canonical"), then compared without regard to case: true when the path is
// the folder or lies below it.
// A path through a link below the folder is taken as outside it (a saved drive must
// not lead out of the data folder).
bool isPathWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// For a place the store writes to: the path with every link followed is the folder or
// lies below it, or the path or one of its folders is the folder itself (by file
// identity). Errors as isPathWithinFolder.
bool isDestinationWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// A relative path without a drive letter, a root, a network prefix or a ".." component.
bool isPlainRelativePath(const std::wstring& value);

// The data folder joined with a saved relative path ('\' and '/' both separate).
std::filesystem::path joinSavedPath(const std::filesystem::path& folder, const std::wstring& value);

// Recent-list equality: case-sensitive, '/' and '\' alike, a run of separators as one.
bool sameRecentPath(const std::wstring& a, const std::wstring& b);

// A narrow exception text as wide text (UTF-8 decoded; malformed bytes become U+FFFD).
std::wstring widenMessage(const char* text);
