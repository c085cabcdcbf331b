// Texts of the smaller media actions: the recent list's items and rows, the one-line drive
// summary (also the floppy bays' tooltips), drive information and the DOS launch hint.
#pragma once

#include "diskfs/dos_items.h"
#include "session/backend/machine_status.h"
#include "ui/media/media_window_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mediaitemtext {
inline constexpr wchar_t kSelectItemFirst[] = L"Select a file or folder first.";
inline constexpr wchar_t kSelectProgram[] = L"Select an EXE, COM or BAT file.";
inline constexpr wchar_t kRecentItemMoved[] =
    L"This recent item has moved or was deleted. Choose its new location with Mount or Import.";
}  // namespace mediaitemtext

// One path of the recent lists; kind 0 floppy, 1 hard disk, 2 optical, 3 folder or files,
// 4 ZIP archive.
struct RecentItem {
    int32_t kind = 0;
    std::wstring path;
    bool operator==(const RecentItem&) const = default;
};

// Every recent path, list by list (floppy, hard disk, optical, folder, archive), each list
// newest first as stored.
std::vector<RecentItem> recentItemsOf(const MachineStatus& status);
// Name (the path's last component), type, no size, the full path.
std::vector<MediaListRow> recentRows(const std::vector<RecentItem>& items);

// "A: GAMES - writable - click to manage media"; "Empty" for a drive without media.
std::wstring driveSummaryText(int32_t drive, const MachineStatus& status);
// The summary, the drive's working copy and whether it has writes not yet flushed.
std::wstring driveInformationText(int32_t drive, const MachineStatus& status);
// How to start the selected EXE, COM or BAT file at the DOS prompt; asks for one when
// nothing, a folder or another file is selected.
std::wstring launchCommandText(const std::string& dosFolder, const DosDirEntry* selected);
