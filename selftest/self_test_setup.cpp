/*
 * Builds the private folders and C: disk of one run, and turns trouble into a report.
 * setUpSelfTestRun calls prepareSelfTestRun, which makes the folders first because the disk image
 * is written into the inner one. A std::exception on the way is reported against the given folder,
 * and the caller gets an empty optional.
 */
#include "selftest/self_test_setup.h"
#include "media/asset_files.h"

#include "diskfs/dos_import.h"
#include "diskfs/media_classification.h"
#include "host/host_fs.h"
#include "selftest/setup_failure.h"

#include <exception>
#include <fstream>

namespace fs = std::filesystem;

std::string runFolderName(const RunStamp& stamp)
{
    // Process 12 at tick 3400 gives "run-12-3400".
    return "run-" + std::to_string(stamp.processId) + "-" + std::to_string(stamp.tickMs);
}

fs::path selfTestDataFolderName()
{
    return fs::path(u8"Machine caf\u00E9");
}

SelfTestFolders prepareSelfTestRun(const fs::path& appFolder, const fs::path& givenFolder, const RunStamp& stamp)
{
    SelfTestFolders folders;
    // Made absolute first, so the returned paths keep their meaning if the current directory
    // changes later.
    folders.runFolder = hostAbsolutePath(givenFolder) / runFolderName(stamp);
    hostCreateDirectories(folders.runFolder);
    folders.dataFolder = folders.runFolder / selfTestDataFolderName();
    hostCreateDirectories(folders.dataFolder);

    DiskImage disk = readImageFile(hardDiskTemplatePath(appFolder / "assets"));
    ImportRequest request;
    request.destination = "C:\\";
    disk = importIntoC(std::move(disk), {appFolder / kMouseProbeFile, appFolder / kCtrlProbeFile}, request).image;

    std::ofstream out(folders.dataFolder / kPrivateHardDiskName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
    // Closing flushes the last buffered bytes, so a write that fails only then, as on a full disk,
    // still shows in the test below.
    out.close();
    if (!out)
        throw std::runtime_error(kSmokeDiskNotWritten);
    return folders;
}

std::optional<SelfTestFolders> setUpSelfTestRun(const fs::path& appFolder, const fs::path& givenFolder,
                                                const RunStamp& stamp, std::FILE* errors)
{
    try {
        return prepareSelfTestRun(appFolder, givenFolder, stamp);
    } catch (const std::exception& error) {
        reportSetUpFailure(givenFolder, error.what(), errors);
    }
    return std::nullopt;
}
