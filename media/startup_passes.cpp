/*
 * Chains the three passes on one shared disk and returns its image if something changed. The order
 * is fixed by the calls, and an exception from one pass skips those after it.
 */
#include "media/startup_passes.h"

#include "media/dos_mouse_driver.h"
#include "media/guest_startup_settings.h"
#include "media/startup_disk.h"
#include "media/supplied_software.h"

std::optional<DiskImage> runStartupPasses(DiskImageView image, const std::filesystem::path& assetsFolder,
                                          const std::filesystem::path& stagingFolder)
{
    return runOnStartupDisk(image, [&](StartupDisk& disk) {
        installDosMouseDriver(disk, assetsFolder, stagingFolder);
        applyGuestStartupSettings(disk, stagingFolder);
        syncSuppliedSoftware(disk, assetsFolder);
    });
}
