// The folders the program works with: its own, its assets beside it, and the user's
// default data folder.
#pragma once

#include <string>

inline constexpr char kApplicationFolderUnavailable[] = "Cannot locate application resources.";
inline constexpr char kUserDataFolderUnavailable[] = "Windows user data folder is unavailable.";

// The folder of the running program file; throws kApplicationFolderUnavailable.
std::wstring applicationFolder();
// Local application data joined with the product's folder; throws kUserDataFolderUnavailable.
std::wstring defaultDataFolder();
// The folder joined with "assets".
std::wstring assetsFolder(const std::wstring& applicationFolder);
// The absolute form of a folder, created with its missing parents; file-system errors
// name "absolute" or "create_directories".
std::wstring preparePreviewDataFolder(const std::wstring& folder);
