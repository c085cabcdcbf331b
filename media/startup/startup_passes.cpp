/*
 * Runs the mouse driver, settings and supplied software passes on one shared disk, so a later pass
 * sees what an earlier one changed. An exception from a pass leaves before the result is taken.
 */
#include "media/startup/startup_passes.h"

#include "media/startup/dos_mouse_driver.h"
#include "media/startup/guest_startup_settings.h"
#include "media/startup/startup_disk.h"
#include "media/startup/supplied_software.h"

std::optional<DiskImage> runStartupPasses(DiskImageView image, const std::filesystem::path& assetsFolder,
                                          const std::filesystem::path& stagingFolder)
{
    return runOnStartupDisk(image, [&](StartupDisk& disk) {
        installDosMouseDriver(disk, assetsFolder, stagingFolder);
        applyGuestStartupSettings(disk, stagingFolder);
        syncSuppliedSoftware(disk, assetsFolder);
    });
}
