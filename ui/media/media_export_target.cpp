/*
 * Picks the DOS path an export takes and an unused Windows folder name for it, the base name
 * coming from the last part of that path.
 */
#include "ui/media/media_export_target.h"

#include "host/host_fs.h"
#include "ui/media/media_texts.h"

std::string exportDosPath(bool wholeDisk, const std::string& dosFolder, const std::optional<std::string>& selected)
{
    if (wholeDisk)
        return "C:\\";
    return selected ? dosChildFolder(dosFolder, *selected) : dosFolder;
}

std::wstring exportBaseName(bool wholeDisk, const std::string& dosPath)
{
    if (wholeDisk)
        return kWholeDiskExportName;
    // "C:\GAMES\CHESS" gives "CHESS"; "C:\" ends in its backslash, leaves an empty name and takes
    // the whole disk's name.
    const size_t slash = dosPath.rfind('\\');
    const std::wstring name = widenDosText(slash == std::string::npos ? dosPath : dosPath.substr(slash + 1));
    return name.empty() ? std::wstring(kWholeDiskExportName) : name;
}

std::filesystem::path freeExportFolder(const std::filesystem::path& folder, const std::wstring& baseName)
{
    std::filesystem::path candidate = folder / hostPathFromWide(baseName);
    for (uint64_t n = 1; hostExists(candidate); ++n)
        candidate = folder / hostPathFromWide(baseName + L"-" + std::to_wstring(n));
    return candidate;
}
