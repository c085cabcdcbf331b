/*
 * Puts a mouse driver on drive C: and makes AUTOEXEC.BAT load one, doing only the part that is
 * missing. It first gathers what is there: the supplied driver, the root listing, the old start-up
 * text and any driver already in the target folder. A different driver there stops the pass before
 * it has changed the disk. Otherwise the files are imported without replacing existing ones, and
 * the start-up lines go in front of the old text only if no line loads a driver yet.
 */
#include "media/startup/dos_mouse_driver.h"

#include "diskfs/media_classification.h"
#include "media/startup/guest_staging.h"
#include "media/startup/guest_text.h"
#include "media/startup/mouse_driver_line.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

const std::string_view kMouseDriverStartupLines =
    "@REM Oxbrin DOS mouse - COM1 / IRQ4\r\n"
    "@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n";

namespace {

// The comparison is exact, case included, so callers pass names in upper case.
bool hasEntry(const std::vector<DosDirEntry>& listing, std::string_view name)
{
    for (const DosDirEntry& entry : listing) {
        if (entry.name == name)
            return true;
    }
    return false;
}

}  // namespace

void installDosMouseDriver(StartupDisk& disk, const fs::path& assetsFolder, const fs::path& stagingFolder)
{
    const fs::path mouseAssets = assetsFolder / "mouse";
    // Read before anything else, so that a missing asset fails while the disk is still untouched.
    const std::vector<uint8_t> suppliedDriver = readImageFile(mouseAssets / "CTMOUSE.EXE");
    const std::vector<DosDirEntry> root = disk.view().listFolder("C:\\");
    createStagingFolder(stagingFolder);

    // Stays empty when there is no AUTOEXEC.BAT; the new file then consists of the start-up lines
    // alone.
    std::string oldText;
    if (hasEntry(root, "AUTOEXEC.BAT"))
        oldText = bytesToText(readGuestFileThroughStaging(disk.view(), "C:\\AUTOEXEC.BAT", stagingFolder / "OLD.BAT"));

    bool driverPresent = false;
    if (hasEntry(root, "OXBMOUSE")) {
        if (hasEntry(disk.view().listFolder("C:\\OXBMOUSE"), "CTMOUSE.EXE")) {
            std::vector<uint8_t> guestDriver =
                readGuestFileThroughStaging(disk.view(), "C:\\OXBMOUSE\\CTMOUSE.EXE", stagingFolder / "OLD.EXE");
            // Compared byte for byte, so another build of the same driver also counts as
            // different.
            if (guestDriver != suppliedDriver)
                throw std::runtime_error(
                    "C:\\OXBMOUSE\\CTMOUSE.EXE already contains a different driver; it was not replaced.");
            driverPresent = true;
        }
    } else {
        // The folder has to exist before the import below can use it as its destination.
        disk.modifyItem(DosItemOperation::NewFolder, "C:\\", "OXBMOUSE");
    }

    const bool driverLineFound = loadsMouseDriver(oldText);
    if (driverPresent && driverLineFound)
        return;

    // Files already there keep their content; missing ones come back.
    disk.importItems({mouseAssets / "CTMOUSE.EXE", mouseAssets / "CTMOUSE.TXT", mouseAssets / "COPYING.TXT"},
                     "C:\\OXBMOUSE", ConflictPolicy::Skip);

    if (!driverLineFound) {
        // The import is given no separate DOS name, so the staging file already carries the name
        // wanted on C:.
        const fs::path newAutoexec = stagingFolder / "AUTOEXEC.BAT";
        std::string text = std::string(kMouseDriverStartupLines) + oldText;
        if (!writeStagingFile(newAutoexec, textToBytes(text)))
            throw std::runtime_error("Could not prepare DOS mouse startup.");
        disk.importItems({newAutoexec}, "C:\\", ConflictPolicy::Replace);
    }
}

std::optional<DiskImage> installDosMouseDriver(DiskImageView image, const fs::path& assetsFolder,
                                               const fs::path& stagingFolder)
{
    return runOnStartupDisk(image,
                            [&](StartupDisk& disk) { installDosMouseDriver(disk, assetsFolder, stagingFolder); });
}
