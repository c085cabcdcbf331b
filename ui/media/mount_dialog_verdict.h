// What the Mount Drive dialog says about a classified image for the chosen drive: the
// Mount button's caption, the status text and whether Mount is enabled.
#pragma once

#include "diskfs/media_classification.h"

#include <cstdint>

namespace mountdialogtext {
inline constexpr wchar_t kMount[] = L"&Mount";
inline constexpr wchar_t kCopyToC[] = L"Copy to C:";
inline constexpr wchar_t kBrowseFirst[] = L"Browse for a compatible image to enable Mount.";
inline constexpr wchar_t kSoftwareForC[] =
    L"This is software to copy into C:, rather than a disk image. Choose a DOS destination next.";
inline constexpr wchar_t kHardDiskReady[] = L"Ready. Switching C: requires a DOS restart; a backup is retained.";
inline constexpr wchar_t kFloppyReady[] = L"Ready. The floppy can be changed without restarting DOS.";
inline constexpr wchar_t kIncompatible[] =
    L"This image is not compatible with the selected drive. Choose another image.";
}  // namespace mountdialogtext

struct MountVerdict {
    const wchar_t* caption = mountdialogtext::kMount;
    const wchar_t* status = mountdialogtext::kIncompatible;
    bool mountEnabled = false;
};

// drive: 0 A:, 1 B:, 2 C:.
MountVerdict mountVerdict(int32_t drive, MediaKind kind);
