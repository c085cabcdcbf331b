/*
 * Builds display texts and list rows from a machine status snapshot or a DOS folder entry. Recent
 * paths are first flattened into items tagged with the index of their list, and the rows turn that
 * index back into a type name. The drive texts share one lookup, and drive information extends the
 * one-line summary.
 */
#include "ui/media/media_item_texts.h"

#include "host/host_fs.h"
#include "ui/media/media_texts.h"

#include <array>

namespace {

// Indexed by an item's kind, which is its list's position in recentMedia, so both must keep the
// same order.
constexpr std::array<const wchar_t*, kRecentMediaLists> kRecentTypeNames{L"Floppy", L"Hard disk", L"Optical",
                                                                         L"Folder / files", L"ZIP archive"};

const DriveState* driveState(int32_t drive, const MachineStatus& status)
{
    // An index outside the status's drives gives null, and both drive texts then come back empty.
    if (drive < 0 || drive >= static_cast<int32_t>(status.drives.size()))
        return nullptr;
    return &status.drives[static_cast<size_t>(drive)];
}

}  // namespace

std::vector<RecentItem> recentItemsOf(const MachineStatus& status)
{
    std::vector<RecentItem> items;
    for (size_t list = 0; list < status.recentMedia.size(); ++list) {
        for (const std::wstring& path : status.recentMedia[list])
            items.push_back({static_cast<int32_t>(list), path});
    }
    return items;
}

std::vector<MediaListRow> recentRows(const std::vector<RecentItem>& items)
{
    std::vector<MediaListRow> rows;
    rows.reserve(items.size());
    for (const RecentItem& item : items) {
        // The kind is a plain integer, so it is checked before it indexes the names; an unknown
        // one leaves the type blank.
        const bool known = item.kind >= 0 && item.kind < static_cast<int32_t>(kRecentTypeNames.size());
        rows.push_back({lastPathComponent(item.path), known ? kRecentTypeNames[static_cast<size_t>(item.kind)] : L"",
                        L"", item.path});
    }
    return rows;
}

std::wstring driveSummaryText(int32_t drive, const MachineStatus& status)
{
    const DriveState* state = driveState(drive, status);
    if (state == nullptr)
        return L"";
    std::wstring text(1, static_cast<wchar_t>(L'A' + drive));
    text += L": ";
    text += state->mounted ? state->label : L"Empty";
    text += state->readOnly ? L" - write protected" : L" - writable";
    text += L" - click to manage media";
    return text;
}

std::wstring driveInformationText(int32_t drive, const MachineStatus& status)
{
    const DriveState* state = driveState(drive, status);
    if (state == nullptr)
        return L"";
    return driveSummaryText(drive, status) + L"\n\nSaved working copy:\n" + state->imagePath + L"\n\nPending writes: " +
           (state->dirty ? L"Yes" : L"No");
}

std::wstring launchCommandText(const std::string& dosFolder, const DosDirEntry* selected)
{
    if (selected == nullptr || selected->isFolder || !isDosProgramName(selected->name))
        return mediaitemtext::kSelectProgram;
    // Drops the drive prefix, since CD takes the path alone: "C:\GAMES" becomes "\GAMES" and "C:\"
    // becomes "\". A path of two characters or fewer falls back to the root.
    const std::string folder = dosFolder.size() > 2 ? dosFolder.substr(2) : std::string("\\");
    return L"At the DOS prompt, type:\n\nCD " + widenDosText(folder) + L"\n" + widenDosText(selected->name) +
           L"\n\nThis runs inside DOS, never on Windows.";
}
