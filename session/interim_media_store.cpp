/*
 * Mounts two fixed images from the data folder through the back end, then serves flush requests
 * and refuses other kinds. Construction resets the drive records, mounts A: and C:, chooses the
 * boot drive and copies the first drive states. Results go straight into the caller's
 * MachineStatus, which must outlive the store, as must the back end.
 */
#include "session/session_media_store.h"

#include "host/host_fs.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Indexed like the first three status_->drives records: record 2, the hard disk, is drive 0x80 to
// the back end.
constexpr int kDriveNumbers[3] = {0, 1, 0x80};
constexpr char kHardDiskUnusable[] = "C: cannot be opened. Its image is missing or unreadable.";

class InterimMediaStore final : public SessionMediaStore {
public:
    InterimMediaStore(const std::wstring& dataDir, MachineStatus* status, MachineBackend& backend)
        : dataDir_(dataDir), status_(status), backend_(backend)
    {
        // This must come before mounting, because it assigns a fresh DriveState to each record and
        // would wipe what mount() stores.
        setUpDriveRecords();
        if (!mount(0, L"DOS.img", true))
            status_->notice = L"A: could not be mounted. The drive is empty.";
        // A missing A: leaves only a notice, but without C: the constructor throws and no store
        // exists.
        if (!mount(2, L"HardDisk.img", false))
            throw std::runtime_error(kHardDiskUnusable);
        backend_.setBootDrive(0x80);
        refreshDriveStates();
    }

    MediaResult handleRequest(const MediaRequest& request) override
    {
        MediaResult result;
        if (request.kind != MediaRequestKind::FlushDrives) {
            result.message = L"Unsupported media request.";
            refreshDriveStates();
            return result;
        }
        bool flushed = true;
        // The call stands left of && so that one failure does not skip the rest: if drive 0 fails,
        // drives 1 and 0x80 are still flushed and the result stays false.
        for (int drive : kDriveNumbers)
            flushed = backend_.flushDrive(drive) && flushed;
        result.ok = flushed;
        result.message = flushed ? L"The drives are saved." : L"A drive could not be saved.";
        refreshDriveStates();
        return result;
    }

    void refreshDriveStates() override
    {
        // Record 3 has no back-end number, so it keeps what setUpDriveRecords() gave it.
        for (int index = 0; index < 3; ++index) {
            DriveState& drive = status_->drives[index];
            drive.dirty = backend_.driveDirty(kDriveNumbers[index]);
            drive.operationCount = backend_.driveOperationCount(kDriveNumbers[index]);
            // Only the two floppy drives have these fields. An unmounted one shows a blank label
            // here, although its record says "Empty".
            if (index < 2) {
                status_->floppyLabels[index] = drive.mounted ? drive.label : L"";
                status_->floppyImages[index] = drive.imagePath;
            }
        }
    }

private:
    void setUpDriveRecords()
    {
        struct Bay {
            DriveKind kind;
            const wchar_t* format;
            bool removable;
            bool supported;
            const wchar_t* emptyLabel;
        };
        const Bay bays[4] = {
            {DriveKind::Floppy, L"Raw floppy", true, true, L"Empty"},
            {DriveKind::Floppy, L"Raw floppy", true, true, L"Empty"},
            {DriveKind::HardDisk, L"FAT16", false, true, L"Empty"},
            {DriveKind::Optical, L"Unavailable", true, false, L"CD-ROM is not supported by this machine"},
        };
        for (int index = 0; index < 4; ++index) {
            DriveState& drive = status_->drives[index];
            drive = DriveState{};
            drive.letter = static_cast<char16_t>(u'A' + index);
            drive.kind = bays[index].kind;
            drive.format = bays[index].format;
            drive.removable = bays[index].removable;
            drive.supported = bays[index].supported;
            drive.label = bays[index].emptyLabel;
            drive.present = true;
        }
    }

    // The record changes only after the back end accepts the image, so a failed mount leaves the
    // drive unmounted with its "Empty" label. The last argument to mountDrive is the inverse of
    // readOnly: false for A:, true for C:.
    bool mount(int index, const wchar_t* fileName, bool readOnly)
    {
        fs::path path = hostPathFromWide(dataDir_) / fileName;
        std::wstring wide = hostWideText(path);
        if (!backend_.mountDrive(wide.c_str(), kDriveNumbers[index], !readOnly))
            return false;
        DriveState& drive = status_->drives[index];
        drive.imagePath = wide;
        drive.mounted = true;
        drive.readOnly = readOnly;
        drive.imageSize = hostFileSize(path);
        drive.label = fileName;
        return true;
    }

    std::wstring dataDir_;
    MachineStatus* status_;
    MachineBackend& backend_;
};

}  // namespace

// The assets folder is accepted only to match MediaStoreFactory and is not used.
std::unique_ptr<SessionMediaStore> makeInterimMediaStore(const std::wstring&, const std::wstring& dataDir,
                                                         MachineStatus* status, MachineBackend& backend)
{
    return std::make_unique<InterimMediaStore>(dataDir, status, backend);
}
