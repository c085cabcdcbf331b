// DOS item dialogs, export, disk image copies, drive information and recent media.
#include "ui/media_manager_view_win32.h"

void MediaManagerWindowsView::editDosEntry(DosItemOperation) {}

void MediaManagerWindowsView::exportToWindows(int32_t) {}

void MediaManagerWindowsView::saveDiskImage(int32_t) {}

void MediaManagerWindowsView::showDriveInformation() {}

void MediaManagerWindowsView::showLaunchCommand() {}

void MediaManagerWindowsView::showRecent() {}

void MediaManagerWindowsView::openRecentItem() {}

std::wstring MediaManagerWindowsView::driveSummary(int32_t) const
{
    return {};
}
