// Host-side changes of C: (commit with a backup), whole-image export, and the start-up
// preparation of C:.
#include "media/asset_files.h"
#include "media/media_store.h"

#include "diskfs/mapped_image_file.h"
#include "host/host_fs.h"
#include "media/durable_files.h"
#include "media/media_paths.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool pathExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error)) && !error;
}

// Whether the path reaches one of the files an export must never replace: a mounted
// image, or a file of the data folder itself, "Media", "Backups" or "Firmware" (the
// private copies and the backups), compared by file identity so that no link or
// second name gets past.
bool reachesStoreFile(const fs::path& path, const fs::path& dataDir, const MachineStatus& status)
{
    std::optional<HostFileIdentity> target = hostFileIdentity(path);
    if (!target)
        return false;
    for (const DriveState& drive : status.drives) {
        if (drive.mounted && hostFileIdentity(hostPathFromWide(drive.imagePath)) == target)
            return true;
    }
    for (const fs::path& folder :
         {dataDir, dataDir / "Media", dataDir / "Backups", dataDir / kPrivateFirmwareFolderName}) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (hostFileIdentity(it->path()) == target)
                return true;
        }
    }
    return false;
}

}  // namespace

void MediaStore::commitHardDiskUpdate(DiskImage image)
{
    fs::path update = makeUniqueImagePath(L"Media", L"update-");
    fs::path backup = makeUniqueImagePath(L"Backups", L"C-before-change-");
    writeNewFileFlushed(host_, update, image);
    image = DiskImage();
    fs::path hardDisk = hostPathFromWide(status_->drives[kDriveC.slot()].imagePath);
    if (host_.replaceFile(hardDisk, update, backup))
        return;
    // The replacement may have moved the old content to the backup name and stopped
    // there: it goes back first, and the update is deleted only once C:'s name holds
    // a whole image again. The message says where the content is now.
    if (!pathExists(hardDisk) && pathExists(backup))
        host_.moveFileReplacing(backup, hardDisk);
    if (pathExists(hardDisk)) {
        host_.deleteFile(update);
        throw std::runtime_error(mediatext::kCommitFailed);
    }
    if (pathExists(backup)) {
        throw std::runtime_error("The disk update could not be committed. C:'s previous content is in Backups as " +
                                 backup.filename().string() + ".");
    }
    if (pathExists(update)) {
        throw std::runtime_error(
            "The disk update could not be committed, and C:'s file is missing. Its new content "
            "is in Media as " +
            update.filename().string() + ".");
    }
    throw std::runtime_error("The disk update could not be committed, and C:'s file is missing.");
}

void MediaStore::exportDriveImage(DriveNumber drive, const std::wstring& destination)
{
    if (!status_->drives[drive.slot()].mounted)
        throw std::runtime_error("This drive is empty.");
    fs::path target = hostPathFromWide(destination);
    fs::path data = hostPathFromWide(dataDir_);
    if (isDestinationWithinFolder(target, data) || reachesStoreFile(target, data, *status_))
        throw std::runtime_error("Choose an export location outside the active machine folder.");
    if (!backend_.flushDrive(drive))
        throw std::runtime_error("The drive could not flush its pending changes. It remains mounted.");
    fs::path temporary = target;
    temporary += ".oxbrin-" + std::to_string(host_.processId());
    if (!host_.copyFileNew(hostPathFromWide(status_->drives[drive.slot()].imagePath), temporary))
        throw std::runtime_error("The backup could not be written. Check disk space and permissions.");
    // The copy reaches the disk before it takes the destination's place.
    if (!host_.flushFileAt(temporary)) {
        host_.deleteFile(temporary);
        throw std::runtime_error("The backup could not be written. Check disk space and permissions.");
    }
    if (!host_.moveFileReplacing(temporary, target)) {
        host_.deleteFile(temporary);
        throw std::runtime_error("The completed backup could not be moved into place.");
    }
}

void MediaStore::prepareStartupDisk()
{
    DriveState& hardDisk = status_->drives[kDriveC.slot()];
    if (hardDisk.readOnly) {
        postNotice(*status_,
                   L"C: is write protected. Mouse hardware is available, but install a serial DOS mouse driver on this "
                   L"disk to use it.");
        return;
    }
    if (!backend_.unmountDrive(kDriveC))
        throw std::runtime_error("C: could not flush before checking the DOS mouse driver.");
    if (request_)
        request_->released = true;
    try {
        fs::path staging = makeUniqueImagePath(L"ImportStaging", L"startup-");
        std::optional<DiskImage> changed;
        {
            // Released before the commit replaces the file.
            MappedImageFile image(hostPathFromWide(hardDisk.imagePath));
            changed = startupPasses_(image.view(), hostPathFromWide(assetsDir_), staging);
        }
        if (changed) {
            commitHardDiskUpdate(std::move(*changed));
            if (request_)
                request_->hardDiskChanged = true;
        }
    } catch (const std::exception& error) {
        postNotice(*status_, L"DOS startup or bundled software setup could not finish. C: was preserved. " +
                                 widenMessage(error.what()));
    }
    if (!mountHardDisk(true))
        throw std::runtime_error("C: could not reopen after checking the mouse driver.");
    if (request_)
        request_->released = false;
}

bool MediaStore::mountHardDisk(bool writable)
{
    return backend_.mountDrive(status_->drives[kDriveC.slot()].imagePath, kDriveC, writable);
}
