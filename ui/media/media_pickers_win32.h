// The Windows file and folder pickers of the media commands, and the seam through which
// the media view calls them (tests put scripted pickers there).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kOpenFilesBufferChars = 65536;
inline constexpr size_t kSaveImageBufferChars = 32768;
inline constexpr char kTooManyFilesPicked[] =
    "Too many files were selected at once. Choose fewer files, or copy their folder instead.";

// NUL-separated description and pattern pairs, ended by an extra NUL.
std::wstring allFilesFilter();

// The chosen paths; none when cancelled. Several files come back as the dialog's folder
// joined with each name. A selection larger than the dialog's buffer throws
// kTooManyFilesPicked (it is not a cancel).
std::vector<std::wstring> chooseOpenFiles(HWND owner, const std::wstring& title, const std::wstring& filter,
                                          bool multiSelect);
// The chosen folder's file-system path; nothing when cancelled or when the dialog cannot be made.
std::optional<std::wstring> chooseFolder(HWND owner, const std::wstring& title);
// A path for a copy of a disk image; nothing when cancelled.
std::optional<std::wstring> chooseSaveImage(HWND owner, const std::wstring& title, const std::wstring& defaultName);

struct MediaPickers {
    std::function<std::vector<std::wstring>(HWND owner, const std::wstring& title, const std::wstring& filter,
                                            bool multiSelect)>
        openFiles = chooseOpenFiles;
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& title)> folder = chooseFolder;
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& title, const std::wstring& defaultName)>
        saveImage = chooseSaveImage;
};

// The same pickers, each run over its disabled owner chain as a panel is.
MediaPickers pickersOverDisabledOwners(MediaPickers pickers);
