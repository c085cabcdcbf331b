/*
 * Turns the machine status and the selected drive into what the media window shows: which buttons
 * are enabled, their captions, the status and location texts, and the rows of a folder list.
 * Drives are numbered from 0 for A: to 3 for D:. The functions keep no state, so the window gets
 * fresh texts by calling them again with the current status.
 */
#include "ui/media_window_state.h"

#include "ui/media_texts.h"
#include "ui/media_window_layout.h"

namespace {

constexpr int32_t kDriveC = 2;
constexpr int32_t kDriveD = 3;

bool floppyDrive(int32_t drive)
{
    return drive == 0 || drive == 1;
}

bool driveMounted(int32_t drive, const MachineStatus& status)
{
    // The range is tested before the index is used, so a drive number outside A: to C: is simply
    // not mounted.
    return drive >= 0 && drive <= kDriveC && status.drives[static_cast<size_t>(drive)].mounted;
}

}  // namespace

bool mediaButtonEnabled(int32_t id, int32_t drive, const MachineStatus& status, bool busy)
{
    // While an operation is running every button is off, whatever the drive.
    if (busy)
        return false;
    switch (id) {
    case 2008:
    case 2009:
    case 2010:
    case 2024:
    case 2025:
    case 2026:
    case 2027:
    case 2028:
    case 2029:
    case 2030:
        // These commands work on the files of the hard disk, so they need C: to be selected.
        return drive == kDriveC;
    case 2006:
    case 2021:
        return floppyDrive(drive);
    case 2022:
    case 2023:
        return driveMounted(drive, status);
    case 2031:
        return drive >= 0 && drive <= kDriveC;
    // Buttons not listed above do not depend on the selected drive.
    default:
        return true;
    }
}

std::wstring mediaButtonCaption(int32_t id, int32_t drive, const MachineStatus& status)
{
    // Three captions follow the state and override the table; the others come from the table, and
    // an unknown id gives an empty text.
    switch (id) {
    case 2031:
        return drive == kDriveC ? L"Add Program..." : L"Insert / Change...";
    case 2022: {
        const bool readOnly = drive >= 0 && drive <= kDriveD && status.drives[static_cast<size_t>(drive)].readOnly;
        return readOnly ? L"Protection: On" : L"Protection: Off";
    }
    case 2020:
        return status.restoreRemovable ? L"Restore Floppies: On" : L"Restore Floppies: Off";
    default:
        for (const MediaButton& button : mediaButtons()) {
            if (button.id == id)
                return button.caption;
        }
        return L"";
    }
}

std::wstring mediaStatusText(int32_t drive, const MachineStatus& status)
{
    if (drive == kDriveD)
        return L"D: CD-ROM is unavailable.\r\nThis machine has no optical controller or bundled DOS CD-ROM driver. "
               L"ISO/CUE mounting is not advertised.";
    const DriveState& state = status.drives[static_cast<size_t>(drive < 0 || drive > kDriveD ? kDriveC : drive)];
    std::wstring text;
    text += static_cast<wchar_t>(L'A' + drive);
    text += L":  ";
    text += state.label.empty() ? std::wstring(L"Starting...") : state.label;
    // The size is in whole KB, rounded down: 1474560 bytes show as 1440 KB.
    text += L"\r\n" + state.format + L"  |  " + (state.readOnly ? L"Read only" : L"Writable") + L"  |  " +
            std::to_wstring(state.imageSize / 1024) + L" KB" + (state.dirty ? L"  |  Pending writes" : L"  |  Flushed");
    return text;
}

std::wstring mediaLocationText(int32_t drive, const MachineStatus& status, const std::string& dosFolder,
                               bool recentMode)
{
    if (recentMode)
        return L"Recent media - double-click to mount or import";
    // C: shows the DOS folder being browsed, the other drives the path of their image.
    if (drive == kDriveC)
        return widenDosText(dosFolder);
    if (drive < 0 || drive > kDriveD)
        return L"";
    return status.drives[static_cast<size_t>(drive)].imagePath;
}

std::wstring fatDateTimeText(uint16_t date, uint16_t time)
{
    // FAT packs the date as 7 bits of year from 1980, 4 of month and 5 of day, and the time as 5
    // bits of hour, 6 of minute and 5 of seconds, which are dropped. Date 0x5A21 with time 0x68A0
    // gives "2025-1-1 13:05"; only the minute is padded, and a zero date reads "1980-0-0".
    const uint32_t minute = (time >> 5) & 0x3F;
    return std::to_wstring(1980 + (date >> 9)) + L"-" + std::to_wstring((date >> 5) & 0x0F) + L"-" +
           std::to_wstring(date & 0x1F) + L" " + std::to_wstring(time >> 11) + L":" + (minute < 10 ? L"0" : L"") +
           std::to_wstring(minute);
}

std::vector<MediaListRow> folderRows(const std::vector<DosDirEntry>& entries)
{
    std::vector<MediaListRow> rows;
    rows.reserve(entries.size());
    for (const DosDirEntry& entry : entries) {
        // Rows keep the order of the entries, and a folder's size stays blank.
        rows.push_back({widenDosText(entry.name), entry.isFolder ? L"Folder" : L"File",
                        entry.isFolder ? L"" : std::to_wstring(entry.size), fatDateTimeText(entry.date, entry.time)});
    }
    return rows;
}
