/*
 * Picks one route from the number of paths, the target and the kind, through early returns whose
 * order decides.
 */
#include "ui/media/media_path_route.h"

PathRoute routeMediaPaths(size_t count, int32_t target, MediaKind kind)
{
    const bool bay = target == kTargetDriveA || target == kTargetDriveB;
    if (count == 0)
        return PathRoute::Nothing;
    // Tested before kind is read: three paths on target 0 give OneFloppyAtATime and three on
    // target 2 give Import, whatever kind holds.
    if (count > 1)
        return bay ? PathRoute::OneFloppyAtATime : PathRoute::Import;
    if (bay)
        return kind == MediaKind::FloppyImage ? PathRoute::MountFloppyOnBay : PathRoute::NotAFloppy;
    switch (kind) {
    case MediaKind::OpticalImage:
    case MediaKind::Unsupported:
        return PathRoute::Describe;
    case MediaKind::ZipArchive:
        return PathRoute::PreviewZip;
    case MediaKind::HardDiskImage:
        return PathRoute::AskHardDisk;
    case MediaKind::FloppyImage:
        return target == kTargetHardDisk ? PathRoute::Import : PathRoute::AskFloppy;
    case MediaKind::WindowsFolder:
    case MediaKind::DosFile:
        return PathRoute::Import;
    }
    return PathRoute::Describe;
}
