// The Mount Drive dialog: a themed panel where the user picks a drive and a raw disk
// image. Each change of drive or image classifies the image again (through the caller's
// cache) and says whether it fits the drive; Mount stays disabled until it does.
#pragma once

#include "diskfs/media_classification.h"
#include "ui/media/media_pickers_win32.h"
#include "ui/panels/panel_win32.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mount_control {
inline constexpr int32_t DriveA = 110;  // DriveA + drive for B: and C:
inline constexpr int32_t Path = 120;
inline constexpr int32_t Browse = 121;
inline constexpr int32_t WriteProtect = 122;
inline constexpr int32_t Status = 123;
inline constexpr int32_t Mount = IDOK;
}  // namespace mount_control

inline constexpr wchar_t kMountDialogTitle[] = L"Mount Drive";
inline constexpr wchar_t kChooseImageTitle[] = L"Choose disk image";

// Classifies an image while `waitOwner` is disabled; nothing when the wait was given up
// (the program is closing). Throws the classification's error.
using MountClassifier = std::function<std::optional<MediaClassification>(const std::wstring& path, HWND waitOwner)>;
using OpenFilesPicker = decltype(MediaPickers::openFiles);

struct MountDialog {
    // Builds the panel and its controls for a drive (0 A:, 1 B:, 2 C:), with an image or not.
    MountDialog(HWND owner, int32_t drive, std::optional<std::wstring> path, MountClassifier classify,
                OpenFilesPicker openFiles);

    Panel panel;
    int32_t drive = 0;
    std::optional<std::wstring> path;
    std::array<HWND, 3> driveButtons{};
    HWND pathEdit = nullptr;
    HWND writeProtect = nullptr;
    HWND status = nullptr;
    HWND mount = nullptr;
    MountClassifier classify;
    OpenFilesPicker openFiles;
};

// The caption, status and Mount's state from the image and the drive.
void refreshMountDialog(MountDialog& dialog);
// The panel's command handler: drive buttons, Browse and Mount (notification code 0 only).
void handleMountDialogCommand(MountDialog& dialog, int32_t id, int32_t code);

struct MountChoice {
    int32_t drive = 0;
    std::wstring path;
    bool writeProtect = false;
};

// Runs the dialog; what was chosen when Mount ended it. The panel is gone on return.
std::optional<MountChoice> runMountDialog(HWND owner, int32_t drive, std::optional<std::wstring> path,
                                          MountClassifier classify, OpenFilesPicker openFiles);
