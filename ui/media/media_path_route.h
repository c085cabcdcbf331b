// What Windows paths dropped, picked or chosen from the recent list mean for a target:
// the decision table of the media manager's acceptPaths, without the dialogs it opens.
#pragma once

#include "diskfs/media_classification.h"

#include <cstddef>
#include <cstdint>

enum class PathRoute : int32_t {
    Nothing,           // no paths
    OneFloppyAtATime,  // several paths on a floppy bay
    NotAFloppy,        // one path on a floppy bay that is no floppy image
    MountFloppyOnBay,  // the Mount Drive dialog for the bay's drive
    Describe,          // the classification's description as a message
    PreviewZip,        // a PreviewZip request
    AskHardDisk,       // "Hard-disk image detected": mount as C: or import
    AskFloppy,         // "Floppy image detected": mount as A:, B: or import
    Import,            // the import flow for every path
};

inline constexpr int32_t kTargetNone = -1;
inline constexpr int32_t kTargetDriveA = 0;
inline constexpr int32_t kTargetDriveB = 1;
inline constexpr int32_t kTargetHardDisk = 2;

namespace pathroutetext {
inline constexpr wchar_t kOneFloppyAtATime[] = L"Drop one floppy image at a time.";
inline constexpr wchar_t kNotAFloppy[] =
    L"That is not a compatible floppy image. Drop a folder or ZIP onto C: to import it.";
}  // namespace pathroutetext

// kind is the classification of the only path (ignored for none or several).
PathRoute routeMediaPaths(size_t count, int32_t target, MediaKind kind);
