// The sixteen media requests: the frame that turns every failure into a result and
// mounts C: again when a request released it, and each kind's work.
#include "media/asset_files.h"
#include "media/media_store.h"

#include "diskfs/dos_export.h"
#include "diskfs/mapped_image_file.h"
#include "diskfs/media_classification.h"
#include "host/host_fs.h"
#include "host/settings_text.h"
#include "media/blank_floppy.h"
#include "media/durable_files.h"
#include "media/media_paths.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Inside runRequest the sentence ends up as the result's message; after the try block of
// handleRequest it leaves as an exception that the caller must treat as fatal.
[[noreturn]] void fail(const char* sentence)
{
    throw std::runtime_error(sentence);
}

// These kinds act on C: whatever drive the request names.
bool isHardKind(MediaRequestKind kind)
{
    return kind == MediaRequestKind::ChangeHardDisk || kind == MediaRequestKind::NewHardDisk;
}

// Requests after which C:'s content, image or mount may differ.
bool mayChangeHardDisk(const MediaRequest& request)
{
    switch (request.kind) {
    case MediaRequestKind::ImportFiles:
    case MediaRequestKind::ImportZip:
    case MediaRequestKind::ModifyEntry:
    case MediaRequestKind::ChangeHardDisk:
    case MediaRequestKind::NewHardDisk:
        return true;
    // Changing write protection mounts the drive again, which matters to the kept listing only
    // when that drive is C:.
    case MediaRequestKind::SetWriteProtection:
        return request.drive == kDriveC;
    // A new kind that changes C: must be added above, or a kept listing could be served after it.
    default:
        return false;
    }
}

}  // namespace

// Failures of the work itself become a result with ok false. What follows the try block puts the
// machine back in order, first the mount of C:, then the guest reset, then the drive states, and a
// failure there is thrown to the caller.
MediaResult MediaStore::handleRequest(const MediaRequest& request)
{
    MediaResult result;
    RequestState state;
    // Dropped before the work starts, so a request that stops halfway cannot leave an outdated
    // listing.
    if (mayChangeHardDisk(request))
        listing_.reset();
    // The start-up preparation marks C: released and changed through request_.
    request_ = &state;
    try {
        runRequest(request, result, state);
        result.ok = true;
    } catch (const std::exception& error) {
        result.ok = false;
        result.message = widenMessage(error.what());
        listing_.reset();
    }
    // Cleared while state still exists. prepareStartupDisk also runs from the constructor, where
    // this pointer is null.
    request_ = nullptr;
    // Mounts whatever the record names. The requests change the record's path and protection only
    // after a successful mount, so after a failure this brings back the old disk in its old mode.
    if (state.released && !mountHardDisk(!status_->drives[kDriveC.slot()].readOnly))
        fail(mediatext::kCannotReopenFatal);
    // DOS never runs on with buffers of a disk whose content or identity changed,
    // whatever bookkeeping failed after the change.
    if (state.hardDiskChanged) {
        // Runs for failed requests too. If a new hard disk is mounted but saving "media.ini" then
        // fails, the result has ok false and restarted 1.
        restartGuest();
        result.restarted = 1;
    }
    refreshDriveStates();
    return result;
}

// The pause is lifted only once the reset has succeeded.
void MediaStore::restartGuest()
{
    if (!backend_.reset())
        fail(mediatext::kRestartFailed);
    status_->paused = false;
}

// Each case returns, so the last line is reached only by a value outside the enum, such as 16 cast
// from an integer.
void MediaStore::runRequest(const MediaRequest& request, MediaResult& result, RequestState& state)
{
    switch (request.kind) {
    case MediaRequestKind::MountFloppy:
    case MediaRequestKind::ChangeHardDisk:
    case MediaRequestKind::NewHardDisk:
    case MediaRequestKind::NewBlankFloppy:
        mountMedium(request, result, state);
        return;
    case MediaRequestKind::EjectFloppy:
        ejectFloppy(request, result);
        return;
    case MediaRequestKind::SetWriteProtection:
        setWriteProtection(request, result, state);
        return;
    case MediaRequestKind::SaveDiskImage:
        if (request.paths.size() != 1)
            fail("Choose an export destination.");
        exportDriveImage(request.drive, request.paths[0]);
        result.message = L"The complete disk image was saved.";
        return;
    case MediaRequestKind::FlushDrives:
        flushDrives();
        return;
    case MediaRequestKind::ClearRecent:
        clearRecent(result);
        return;
    case MediaRequestKind::SetRestoreRemovable:
        // Takes effect at the next start, when the constructor reads it; floppies now mounted stay
        // in.
        status_->restoreRemovable = request.enabled;
        writeSettings(
            [&](SettingsText& text) { text.set(L"Preferences", L"RestoreRemovable", request.enabled ? L"1" : L"0"); });
        return;
    case MediaRequestKind::PreviewZip:
        previewZip(request, result);
        return;
    case MediaRequestKind::ImportFiles:
    case MediaRequestKind::ListFolder:
    case MediaRequestKind::ModifyEntry:
    case MediaRequestKind::ExportFiles:
    case MediaRequestKind::ImportZip:
        runHardDiskOperation(request, result, state);
        return;
    }
    fail("Unsupported media request.");
}

// Mounts a private copy, not the chosen file. The steps go from harmless to binding: check the
// source, back up the old C:, flush, copy, mount, and only then change the record and the
// settings. A failure before the mount leaves the current disk in place.
void MediaStore::mountMedium(const MediaRequest& request, MediaResult& result, RequestState& state)
{
    const bool hard = isHardKind(request.kind);
    const DriveNumber target = hard ? kDriveC : request.drive;
    // Stops a floppy request aimed at C:, which would skip the hard-disk backup and the guest
    // reset below.
    if (target == kDriveC && !hard)
        fail("C: stays mounted. Use Change Image to switch it.");

    fs::path source;
    if (request.kind == MediaRequestKind::NewHardDisk) {
        source = hardDiskTemplatePath(hostPathFromWide(assetsDir_));
        if (classifyMediaFile(source).kind != MediaKind::HardDiskImage)
            fail("Choose a raw partitioned FAT16 hard disk, not a floppy or container image.");
    } else if (request.kind != MediaRequestKind::NewBlankFloppy) {
        if (request.paths.size() != 1)
            fail("Choose one disk image.");
        source = hostPathFromWide(request.paths[0]);
        MediaKind kind = classifyMediaFile(source).kind;
        if (request.kind == MediaRequestKind::MountFloppy && kind != MediaKind::FloppyImage)
            fail("This is not a supported raw floppy. A hard-disk image belongs in C:; an archive should be imported.");
        if (request.kind == MediaRequestKind::ChangeHardDisk && kind != MediaKind::HardDiskImage)
            fail("Choose a raw partitioned FAT16 hard disk, not a floppy or container image.");
    }

    DriveState& drive = status_->drives[target.slot()];
    if (hard && drive.mounted) {
        // The backup is copied from the file, so the guest's pending writes must reach it first.
        if (!backend_.flushDrive(kDriveC))
            fail("C: could not save pending changes and was not switched.");
        if (!host_.copyFileNew(hostPathFromWide(drive.imagePath), makeUniqueImagePath(L"Backups", L"C-before-switch-")))
            fail("C: could not be backed up. The current disk was not switched.");
    }

    // Only a blank floppy has no source.
    if (!source.empty())
        flushDrivesHolding(source);
    fs::path copy = makeUniqueImagePath(L"Media", hard ? L"hard-" : L"floppy-");
    if (request.kind == MediaRequestKind::NewBlankFloppy) {
        writeNewFileFlushed(host_, copy, makeBlankFloppyImage(request.blankCapacity));
    } else if (!host_.copyFileNew(source, copy) || !host_.flushFileAt(copy)) {
        // Flushed before "media.ini" can name it, so a saved drive is always whole.
        fail("The selected image could not be copied. The current disk is unchanged.");
    }
    // A file copy can carry over a read-only attribute, which would stand in the way of a writable
    // mount.
    host_.setNormalAttributes(copy);

    std::wstring copyText = hostWideText(copy);
    // For a mount, enabled means write protected: true asks the back end for a read-only mount and
    // sets readOnly below.
    if (!backend_.mountDrive(copyText, target, !request.enabled)) {
        // The back end released the old C: first: it goes back in unchanged.
        if (hard && drive.mounted)
            state.released = true;
        fail("The image could not be mounted or the previous media could not flush. The original files are preserved.");
    }
    // Set right after the mount, before the bookkeeping that may throw, so the guest is reset even
    // if saving fails.
    if (hard)
        state.hardDiskChanged = true;
    // Until this point the record still names the old image, which is what handleRequest mounts
    // again after a failure.
    drive.imagePath = copyText;
    drive.mounted = true;
    drive.readOnly = request.enabled;
    drive.imageSize = hostFileSize(copy);
    if (request.kind == MediaRequestKind::NewHardDisk)
        drive.label = L"New Oxbrin system disk";
    else if (request.kind == MediaRequestKind::NewBlankFloppy)
        drive.label = L"New blank floppy";
    else
        drive.label = lastPathComponent(request.paths[0]);
    saveDriveSettings(target);
    // The list gets the path of the source, not of the private copy. A blank floppy has no source,
    // so its copy is listed.
    addRecent(hard ? RecentMediaList::HardDisk : RecentMediaList::Floppy,
              request.kind == MediaRequestKind::NewBlankFloppy ? copyText : hostWideText(source));
    // Comes after the settings are saved. It releases and mounts C: again, and reports through
    // request_ in case it fails in between.
    if (hard)
        prepareStartupDisk();
    result.message = mediatext::kMediaReady;
}

// A source that is a mounted drive's image (by file identity, under any name) is
// flushed first: the copy then holds what the guest wrote.
void MediaStore::flushDrivesHolding(const fs::path& source)
{
    // A source without an identity cannot be matched to a drive, so nothing is flushed.
    const std::optional<HostFileIdentity> identity = hostFileIdentity(source);
    if (!identity)
        return;
    for (int slot = 0; slot < DriveNumber::kSlots; ++slot) {
        const DriveState& drive = status_->drives[slot];
        if (drive.mounted && hostFileIdentity(hostPathFromWide(drive.imagePath)) == identity &&
            !backend_.flushDrive(DriveNumber::fromSlot(slot)))
            fail("The drive holding this image could not save its pending changes. The current disk is unchanged.");
    }
}

// The record is cleared only after the unmount, so a failed flush leaves the floppy as it was.
// Ejecting an empty drive succeeds and saves it as empty again.
void MediaStore::ejectFloppy(const MediaRequest& request, MediaResult& result)
{
    if (request.drive == kDriveC)
        fail("C: stays mounted. Use Change Image to switch it.");
    DriveState& drive = status_->drives[request.drive.slot()];
    if (drive.mounted && !backend_.unmountDrive(request.drive))
        fail("Pending changes could not be flushed. The floppy remains mounted.");
    drive.mounted = false;
    drive.imagePath.clear();
    drive.label = L"Empty";
    drive.imageSize = 0;
    saveDriveSettings(request.drive);
    result.message = L"Floppy ejected. Its saved copy is retained in the Media folder.";
}

// Works by mounting the same image again with the other access mode. The content stays the same,
// so the guest is not reset, even for C:.
void MediaStore::setWriteProtection(const MediaRequest& request, MediaResult& result, RequestState& state)
{
    DriveState& drive = status_->drives[request.drive.slot()];
    if (!drive.mounted)
        fail("Insert a disk first.");
    if (!backend_.mountDrive(drive.imagePath, request.drive, !request.enabled)) {
        // The back end released C: first: it goes back in as it was.
        if (request.drive == kDriveC)
            state.released = true;
        fail("Write protection could not change because pending data could not be saved.");
    }
    drive.readOnly = request.enabled;
    saveDriveSettings(request.drive);
    result.message = request.enabled ? L"Write protection is on." : L"Write protection is off.";
}

// Stops at the first drive that fails; later slots are then not tried.
void MediaStore::flushDrives()
{
    for (int slot = 0; slot < DriveNumber::kSlots; ++slot) {
        if (!backend_.flushDrive(DriveNumber::fromSlot(slot)))
            fail("A drive could not flush pending data. The media remains mounted.");
    }
}

// The helper sits beside the assets folder: C:\App\Assets gives C:\App\ZipImport.exe.
fs::path MediaStore::zipProgram() const
{
    return hostPathFromWide(assetsDir_).parent_path() / "ZipImport.exe";
}

// C: stays mounted and unchanged. The helper gets false here and true for an import, and the text
// it returns becomes the message.
void MediaStore::previewZip(const MediaRequest& request, MediaResult& result)
{
    if (request.paths.size() != 1)
        fail("Select one ZIP archive.");
    fs::path archive = hostPathFromWide(request.paths[0]);
    if (classifyMediaFile(archive).kind != MediaKind::ZipArchive)
        fail("Only ZIP archive import is enabled.");
    fs::path output = makeUniqueImagePath(L"ImportStaging", L"preview-");
    result.message = runZipImportHelper(zipProgram(), archive, output, false, zipHelper_);
}

// Works on C:'s file while the back end has let go of it. While state.released is true,
// handleRequest mounts C: again after an exception, so the steps here need no clean-up of their
// own.
void MediaStore::runHardDiskOperation(const MediaRequest& request, MediaResult& result, RequestState& state)
{
    if (request.kind == MediaRequestKind::ListFolder) {
        listHardDiskFolder(request, result, state);
        return;
    }
    const bool changing = request.kind == MediaRequestKind::ImportFiles ||
                          request.kind == MediaRequestKind::ModifyEntry || request.kind == MediaRequestKind::ImportZip;
    DriveState& hardDisk = status_->drives[kDriveC.slot()];
    // Checked before C: is released, so a refusal does not disturb the guest. Exporting stays
    // possible on a protected disk.
    if (changing && hardDisk.readOnly)
        fail("C: is write protected. Turn off write protection before making changes.");
    // Unmounting also flushes, so the file read below holds what the guest wrote.
    if (!backend_.unmountDrive(kDriveC))
        fail("C: could not flush its pending data. No changes were made.");
    state.released = true;
    fs::path imagePath = hostPathFromWide(hardDisk.imagePath);

    switch (request.kind) {
    case MediaRequestKind::ExportFiles: {
        if (request.paths.size() != 1 ||
            isDestinationWithinFolder(hostPathFromWide(request.paths[0]), hostPathFromWide(dataDir_)))
            fail("Choose a new export folder outside the machine directory.");
        // The mapping ends with this block, before C: is mounted again.
        MappedImageFile image(imagePath);
        exportDosItem(image.view(), request.dosPath, hostPathFromWide(request.paths[0]));
        result.message = L"The selected DOS files were exported to Windows.";
        break;
    }
    case MediaRequestKind::ModifyEntry: {
        // The change is made on a copy in memory. If it throws, C:'s file has not been touched.
        DiskImage changed =
            modifyDosItem(readImageFile(imagePath), request.dosOperation, request.dosPath, request.dosName);
        commitHardDiskUpdate(std::move(changed));
        // Set only after the commit; if that throws, C: is mounted again without a guest reset.
        state.hardDiskChanged = true;
        result.message = L"C: was updated and a backup was saved. DOS will restart.";
        break;
    }
    // Only the two import kinds get here, since ListFolder returned above.
    default:
        importIntoHardDisk(request, result, state);
        break;
    }

    // On failure released stays true, so handleRequest tries the mount once more before it gives
    // up on the session.
    if (!mountHardDisk(!hardDisk.readOnly))
        fail("C: could not reopen after the operation. Restart the app.");
    state.released = false;
}

// A listing validates C: whole only when nothing is kept of it or C: may have changed
// since: then C: is released (its writes flushed) for the moment of reading its file.
void MediaStore::listHardDiskFolder(const MediaRequest& request, MediaResult& result, RequestState& state)
{
    const DriveState& hardDisk = status_->drives[kDriveC.slot()];
    // The kept listing must match both the image and its write generation: one taken at generation
    // 7 is rebuilt when the back end reports 9.
    if (!listing_ || listing_->imagePath != hardDisk.imagePath ||
        listing_->writeGeneration != backend_.hardDiskWriteGeneration()) {
        listing_.reset();
        if (!backend_.unmountDrive(kDriveC))
            fail("C: could not flush its pending data. No changes were made.");
        state.released = true;
        // Declared outside the block so that it outlives the mapping, which must close before C:
        // is mounted again. The snapshot therefore must not depend on the view.
        std::optional<FolderListingSnapshot> snapshot;
        {
            MappedImageFile image(hostPathFromWide(hardDisk.imagePath));
            snapshot.emplace(image.view());
        }
        if (!mountHardDisk(!hardDisk.readOnly))
            fail("C: could not reopen after the operation. Restart the app.");
        state.released = false;
        // The generation is read after the mount, so later calls compare with the count of the
        // mount now in use.
        listing_ = HardDiskListing{std::move(*snapshot), hardDisk.imagePath, backend_.hardDiskWriteGeneration()};
    }
    // Further folders are answered from the snapshot while C: stays mounted.
    result.entries = listing_->snapshot.listFolder(request.dosPath);
    result.dosFolder = request.dosPath;
}

// Expects C: to be released already. The new image is built in memory and reaches C:'s file only
// through the commit, so an import that throws before it leaves the disk as it was.
void MediaStore::importIntoHardDisk(const MediaRequest& request, MediaResult& result, RequestState& state)
{
    std::vector<fs::path> items;
    for (const std::wstring& path : request.paths)
        items.push_back(hostPathFromWide(path));
    if (request.kind == MediaRequestKind::ImportZip) {
        if (request.paths.size() != 1)
            fail("Select one ZIP archive.");
        // The archive is unpacked into a new staging folder, which then replaces it as the only
        // item to import.
        fs::path folder = makeUniqueImagePath(L"ImportStaging", L"zip-");
        runZipImportHelper(zipProgram(), items[0], folder, true, zipHelper_);
        // Listed once unpacking has worked, so the archive stays in the list even if the import
        // below fails.
        addRecent(RecentMediaList::Archive, request.paths[0]);
        items = {folder};
    }
    ImportResult imported =
        importIntoC(readImageFile(hostPathFromWide(status_->drives[kDriveC.slot()].imagePath)), items, request.import);
    // Listed before the commit, because the image is moved away there.
    result.entries = listDosFolder(imported.image, imported.dosPath);
    result.dosFolder = imported.dosPath;
    commitHardDiskUpdate(std::move(imported.image));
    // Comes before the recent lists are saved: if that fails, the request reports an error, but
    // the guest is still reset for the changed disk.
    state.hardDiskChanged = true;
    result.message = L"Imported " + std::to_wstring(imported.filesImported) + L" file(s) to " +
                     widenMessage(imported.dosPath.c_str()) +
                     L".\n\nA backup of C: was saved before this change. DOS will restart to read the updated "
                     L"filesystem.";
    // Each path goes to the front, so importing a and then b lists b first.
    if (request.kind == MediaRequestKind::ImportFiles) {
        for (const std::wstring& path : request.paths)
            addRecent(RecentMediaList::Folder, path);
    }
}
