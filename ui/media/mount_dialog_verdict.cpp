/*
 * Tests the accepted pairs of drive and media kind in turn; whatever matches none, including a
 * drive outside 0 to 2, gets the verdict that keeps Mount disabled.
 */
#include "ui/media/mount_dialog_verdict.h"

MountVerdict mountVerdict(int32_t drive, MediaKind kind)
{
    using namespace mountdialogtext;
    const bool floppyDrive = drive == 0 || drive == 1;
    if (drive == 2 && (kind == MediaKind::WindowsFolder || kind == MediaKind::DosFile))
        return {kCopyToC, kSoftwareForC, true};
    if (drive == 2 && kind == MediaKind::HardDiskImage)
        return {kMount, kHardDiskReady, true};
    if (floppyDrive && kind == MediaKind::FloppyImage)
        return {kMount, kFloppyReady, true};
    return {kMount, kIncompatible, false};
}
