#include "media/startup_passes.h"

#include "media/dos_mouse_driver.h"
#include "media/guest_startup_settings.h"
#include "media/supplied_software.h"

std::optional<DiskImage> runStartupPasses(DiskImage image, const std::filesystem::path& assetsFolder,
                                          const std::filesystem::path& stagingFolder)
{
    bool changed = false;
    auto take = [&](std::optional<DiskImage> result) {
        if (result) {
            image = std::move(*result);
            changed = true;
        }
    };
    take(installDosMouseDriver(image, assetsFolder, stagingFolder));
    take(applyGuestStartupSettings(image, stagingFolder));
    take(syncSuppliedSoftware(image, assetsFolder));
    if (!changed)
        return std::nullopt;
    return image;
}
