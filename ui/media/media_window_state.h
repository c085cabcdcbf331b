// What the Drives and Media window shows for a state, without Win32: each button's
// enabled state and caption, the status and location lines, and the list's rows.
#pragma once

#include "diskfs/dos_items.h"
#include "session/backend/machine_status.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// drive: 0 A:, 1 B:, 2 C:, 3 D:. Every button is disabled while a request is outstanding.
bool mediaButtonEnabled(int32_t id, int32_t drive, const MachineStatus& status, bool busy);
// The caption of a command button; most are fixed, a few follow the state.
std::wstring mediaButtonCaption(int32_t id, int32_t drive, const MachineStatus& status);
// The two lines of the status line (CR LF between them).
std::wstring mediaStatusText(int32_t drive, const MachineStatus& status);
std::wstring mediaLocationText(int32_t drive, const MachineStatus& status, const std::string& dosFolder,
                               bool recentMode);

struct MediaListRow {
    std::wstring name;
    std::wstring type;
    std::wstring size;
    std::wstring modified;
    bool operator==(const MediaListRow&) const = default;
};

// Year-month-day hour:minute of a FAT date and time: minutes in two digits, the rest without
// leading zeros.
std::wstring fatDateTimeText(uint16_t date, uint16_t time);
std::vector<MediaListRow> folderRows(const std::vector<DosDirEntry>& entries);
