// The disks of one machine data folder: which images sit in A:, B: and C: across runs
// ("media.ini"), their restore and start-up preparation when the machine starts, the
// recent-media lists, and every media request. Lives on the machine thread; it writes
// the drive records, recent lists, restore preference, floppy labels, notice and
// paused flag of the thread's working status.
#pragma once

#include "diskfs/disk_image.h"
#include "diskfs/folder_listing_snapshot.h"
#include "media/media_host.h"
#include "media/media_request.h"
#include "media/zip_import_runner.h"
#include "session/backend/machine_status.h"
#include "session/backend/media_backend.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The start-up passes over C: (the product runs runStartupPasses). The image is a
// read-only view of C:'s file; a runner that changes C: returns its own changed copy.
using StartupPassRunner = std::function<std::optional<DiskImage>(
    DiskImageView image, const std::filesystem::path& assetsFolder, const std::filesystem::path& stagingFolder)>;

struct MediaStoreServices {
    MediaHost* host = nullptr;        // null: the platform's
    MediaBackend* backend = nullptr;  // required
    StartupPassRunner startupPasses;  // empty: runStartupPasses
    ZipHelperOptions zipHelper;
};

class MediaStore {
public:
    // Restores the saved drives and prepares C:. Throws a standard exception with the
    // sentence that becomes the session's fatal error when C: cannot be brought up.
    MediaStore(const std::wstring& assetsDir, const std::wstring& dataDir, MachineStatus* status,
               const MediaStoreServices& services);
    MediaStore(const MediaStore&) = delete;
    MediaStore& operator=(const MediaStore&) = delete;

    // Never throws, except "C: cannot reopen. Close the app and restore its backup."
    // (and "The media was updated, but DOS could not restart.") when the session
    // cannot go on safely.
    MediaResult handleRequest(const MediaRequest& request);
    void refreshDriveStates();

    void saveDriveSettings(DriveNumber drive);
    void addRecent(RecentMediaList list, const std::wstring& path);
    std::filesystem::path makeUniqueImagePath(const std::wstring& folder, const std::wstring& prefix);
    // C:'s file gets the new content durably, its old content kept in "Backups". C:
    // must be released. Throws; C:'s file then holds its old content (or, when even
    // putting the old content back failed, the message names the file holding it).
    void commitHardDiskUpdate(DiskImage image);
    void exportDriveImage(DriveNumber drive, const std::wstring& destination);
    // Runs the start-up passes on C: and commits a change with a backup.
    void prepareStartupDisk();

private:
    struct RequestState {
        bool released = false;         // C: released for the request, to be mounted again
        bool hardDiskChanged = false;  // C:'s content or identity changed: the guest must reset
    };

    void setUpDriveRecords();
    void restoreDrive(int index, bool& tablesDisagree);
    std::wstring readSetting(const std::wstring& section, const std::wstring& key, const std::wstring& fallback);
    int readSettingInt(const std::wstring& section, const std::wstring& key, int fallback);
    void writeSettings(const std::function<void(class SettingsText&)>& change);
    bool mountHardDisk(bool writable);
    void restartGuest();

    void runRequest(const MediaRequest& request, MediaResult& result, RequestState& state);
    void mountMedium(const MediaRequest& request, MediaResult& result, RequestState& state);
    void flushDrivesHolding(const std::filesystem::path& source);
    void ejectFloppy(const MediaRequest& request, MediaResult& result);
    void setWriteProtection(const MediaRequest& request, MediaResult& result, RequestState& state);
    void flushDrives();
    void clearRecent(MediaResult& result);
    void previewZip(const MediaRequest& request, MediaResult& result);
    void runHardDiskOperation(const MediaRequest& request, MediaResult& result, RequestState& state);
    void listHardDiskFolder(const MediaRequest& request, MediaResult& result, RequestState& state);
    void importIntoHardDisk(const MediaRequest& request, MediaResult& result, RequestState& state);
    std::filesystem::path zipProgram() const;

    std::wstring assetsDir_;
    std::wstring dataDir_;
    std::wstring mediaIniPath_;
    MachineStatus* status_;
    MediaHost& host_;
    MediaBackend& backend_;
    StartupPassRunner startupPasses_;
    ZipHelperOptions zipHelper_;
    RequestState* request_ = nullptr;  // the request being carried out, if any

    // C:'s folders as last validated, kept while nothing can have changed C:: no request
    // that may change it, no failed request, and the same image and write generation.
    struct HardDiskListing {
        FolderListingSnapshot snapshot;
        std::wstring imagePath;
        uint64_t writeGeneration = 0;
    };
    std::optional<HardDiskListing> listing_;
};

namespace mediatext {
inline constexpr char kSettingsNotSaved[] = "Windows could not save the media settings.";
inline constexpr char kCannotReopenFatal[] = "C: cannot reopen. Close the app and restore its backup.";
inline constexpr char kRestartFailed[] = "The media was updated, but DOS could not restart.";
inline constexpr char kCommitFailed[] = "The disk update could not be committed. C: is unchanged.";
inline constexpr wchar_t kTablesDisagreeNotice[] =
    L"C: was left inconsistent by DOS (its two allocation tables differ). It is mounted as it is; changes from "
    L"Windows are refused until it is repaired.";
inline constexpr wchar_t kMediaReady[] =
    L"Media is ready. Oxbrin uses a private copy; your original file is unchanged.";
}  // namespace mediatext
