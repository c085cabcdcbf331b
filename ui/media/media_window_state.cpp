/*
 * Derives button states, captions, text lines and list rows from the values passed in, and keeps
 * no state of its own. The button functions first turn the control id into a command and then
 * consult its table row or the drive's state. Repeated calls with the same input give the same
 * result, so the window can compare and refresh freely.
 */
#include "ui/media/media_window_state.h"

#include "ui/media/media_texts.h"
#include "ui/media/media_window_layout.h"

namespace {

// Rows of the window (0 A: to 3 D:).
constexpr int32_t kRowC = 2;
constexpr int32_t kRowD = 3;

bool floppyDrive(int32_t drive)
{
    return drive == 0 || drive == 1;
}

bool driveMounted(int32_t drive, const MachineStatus& status)
{
    // The range test protects the array index and also makes D: count as not mounted.
    return drive >= 0 && drive <= kRowC && status.drives[static_cast<size_t>(drive)].mounted;
}

}  // namespace

bool mediaButtonEnabled(int32_t id, int32_t drive, const MachineStatus& status, bool busy)
{
    if (busy)
        return false;
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    // An id that is no command is treated as needing nothing, so it is enabled unless a request is
    // running.
    switch (command ? mediaCommandInfo(*command).needs : MediaNeeds::Nothing) {
    case MediaNeeds::DriveC:
        return drive == kRowC;
    case MediaNeeds::Floppy:
        return floppyDrive(drive);
    case MediaNeeds::MountedDrive:
        return driveMounted(drive, status);
    case MediaNeeds::DriveAToC:
        return drive >= 0 && drive <= kRowC;
    case MediaNeeds::Nothing:
        return true;
    }
    return true;
}

std::wstring mediaButtonCaption(int32_t id, int32_t drive, const MachineStatus& status)
{
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    if (!command)
        return L"";
    switch (*command) {
    case MediaCommand::InsertOrChange:
        return drive == kRowC ? L"Add Program..." : L"Insert / Change...";
    case MediaCommand::WriteProtection: {
        // The range is tested before the index is used; a drive outside 0 to 3 shows the
        // protection as off.
        const bool readOnly = drive >= 0 && drive <= kRowD && status.drives[static_cast<size_t>(drive)].readOnly;
        return readOnly ? L"Protection: On" : L"Protection: Off";
    }
    case MediaCommand::RestoreRemovable:
        return status.restoreRemovable ? L"Restore Floppies: On" : L"Restore Floppies: Off";
    default: {
        const wchar_t* caption = mediaCommandInfo(*command).button;
        // A table row without a button has a null caption, and a std::wstring must not be built
        // from a null pointer.
        return caption ? caption : L"";
    }
    }
}

std::wstring mediaStatusText(int32_t drive, const MachineStatus& status)
{
    if (drive == kRowD)
        return L"D: CD-ROM is unavailable.\r\nThis machine has no optical controller or bundled DOS CD-ROM driver. "
               L"ISO/CUE mounting is not advertised.";
    const DriveState& state = status.drives[static_cast<size_t>(drive < 0 || drive > kRowD ? kRowC : drive)];
    std::wstring text;
    text += static_cast<wchar_t>(L'A' + drive);
    text += L":  ";
    text += state.label.empty() ? std::wstring(L"Starting...") : state.label;
    // The size is in whole KB, rounded down: 1474560 gives 1440 KB.
    text += L"\r\n" + state.format + L"  |  " + (state.readOnly ? L"Read only" : L"Writable") + L"  |  " +
            std::to_wstring(state.imageSize / 1024) + L" KB" + (state.dirty ? L"  |  Pending writes" : L"  |  Flushed");
    return text;
}

std::wstring mediaLocationText(int32_t drive, const MachineStatus& status, const std::string& dosFolder,
                               bool recentMode)
{
    // Recent mode is tested first because it replaces the location of whichever drive is current.
    if (recentMode)
        return L"Recent media - double-click to mount or import";
    if (drive == kRowC)
        return widenDosText(dosFolder);
    if (drive < 0 || drive > kRowD)
        return L"";
    return status.drives[static_cast<size_t>(drive)].imagePath;
}

std::wstring fatDateTimeText(uint16_t date, uint16_t time)
{
    // A FAT date holds years since 1980 in 7 bits, the month in 4 and the day in 5; a time holds
    // the hour in 5 bits, the minute in 6 and two-second units, dropped here, in 5. Date 0x1A21
    // with time 0x4865 gives 1993-1-1 9:03, and two zeros give 1980-0-0 0:00.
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
        // Rows keep the order of the entries, because MediaWindow::selectedEntry uses the row
        // number as an index into them. A folder's size cell stays empty.
        rows.push_back({widenDosText(entry.name), entry.isFolder ? L"Folder" : L"File",
                        entry.isFolder ? L"" : std::to_wstring(entry.size), fatDateTimeText(entry.date, entry.time)});
    }
    return rows;
}
