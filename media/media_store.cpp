/*
 * Brings a machine's drives up from "media.ini" and keeps that file in step with the drive records
 * and recent lists. Construction fills the shared status in a fixed order: restore preference,
 * recent lists, blank drive records, the saved images, then the preparation of C:. A saved floppy
 * that fails costs only its own drive, while a missing or unusable C: ends construction with an
 * exception. Later changes go into the status first and are then saved from it, through one
 * routine that swaps in a whole new settings file.
 */
#include "media/media_store.h"

#include "diskfs/media_classification.h"
#include "host/host_fs.h"
#include "host/profile_file.h"
#include "host/settings_text.h"
#include "media/durable_files.h"
#include "media/media_paths.h"
#include "media/startup/startup_passes.h"
#include "media/table_copies.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Also the number of keys read and written per section: "0" to "9".
constexpr size_t kRecentLimit = 10;
// Indexed like status_->recentMedia, so the order here decides which section each list is saved
// under.
constexpr std::array<const wchar_t*, kRecentMediaLists> kRecentSections = {
    L"RecentFloppy", L"RecentHardDisk", L"RecentOptical", L"RecentFolder", L"RecentArchive"};
// Indexed by drive slot, as are the two default tables below; slot 2 is C:.
constexpr std::array<const wchar_t*, 3> kDriveKeys = {L"A", L"B", L"C"};
// The empty default for B: makes restoreDrive leave that drive empty.
constexpr std::array<const wchar_t*, 3> kDefaultPaths = {L"DOS.img", L"", L"HardDisk.img"};
constexpr std::array<const wchar_t*, 3> kDefaultNames = {L"Saved DOS floppy", L"Oxbrin system disk",
                                                         L"Oxbrin system disk"};
// Compared with the text of the classifier's exception in restoreDrive. If the two wordings drift
// apart, a C: that could be mounted as it is stops the start instead.
constexpr char kTablesDisagree[] = "The two C: allocation tables disagree. Restore a valid backup first.";

void createFolders(const fs::path& folder)
{
    // A folder that already exists is no error, so this can run at each start.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw fs::filesystem_error("create_directories", folder, error);
}

}  // namespace

// The status, the host and the back end are held by pointer or reference and not owned, so they
// must outlive the store.
MediaStore::MediaStore(const std::wstring& assetsDir, const std::wstring& dataDir, MachineStatus* status,
                       const MediaStoreServices& services)
    : assetsDir_(assetsDir),
      dataDir_(dataDir),
      mediaIniPath_(hostWideText(hostPathFromWide(dataDir) / "media.ini")),
      status_(status),
      host_(services.host ? *services.host : platformMediaHost()),
      backend_(*services.backend),
      startupPasses_(services.startupPasses ? services.startupPasses : StartupPassRunner(runStartupPasses)),
      zipHelper_(services.zipHelper)
{
    fs::path data = hostPathFromWide(dataDir_);
    createFolders(data / "Media");
    createFolders(data / "Backups");

    // Read before the restore loop, which skips A: and B: when it is off. A missing value counts
    // as 1.
    status_->restoreRemovable = readSettingInt(L"Preferences", L"RestoreRemovable", 1) != 0;
    for (size_t list = 0; list < kRecentMediaLists; ++list) {
        std::vector<std::wstring>& entries = status_->recentMedia[list];
        entries.clear();
        for (size_t key = 0; key < kRecentLimit; ++key) {
            std::wstring value = readSetting(kRecentSections[list], std::to_wstring(key), L"");
            // Blank keys are skipped and gaps close up: values under "0" and "2" become entries 0
            // and 1.
            if (!value.empty())
                entries.push_back(value);
        }
    }
    // Has to run before the restore, because it resets the records that restoreDrive fills.
    setUpDriveRecords();

    bool tablesDisagree = false;
    for (int index = 0; index < 3; ++index) {
        // Skipped floppies keep their entries in "media.ini"; C: (index 2) is restored whatever
        // the preference says.
        if (index < 2 && !status_->restoreRemovable)
            continue;
        restoreDrive(index, tablesDisagree);
    }
    // restoreDrive returns quietly when the saved path is blank, so a C: without an image is
    // caught here.
    if (!status_->drives[kDriveC.slot()].mounted)
        throw std::runtime_error("No C: hard disk is selected. Restore a valid backup.");
    // The start-up passes may replace C:'s content, so a disk whose tables disagree is left
    // exactly as DOS left it.
    if (tablesDisagree)
        postNotice(*status_, mediatext::kTablesDisagreeNotice);
    else
        prepareStartupDisk();
    backend_.setBootDrive(kDriveC);
    // Fills the floppy labels and images of the status, which the restore itself does not set.
    refreshDriveStates();
}

// Resets all four records to empty bays. The slot gives the letter, so slot 3 becomes D:.
void MediaStore::setUpDriveRecords()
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

// Mounts the image saved for one slot. A failure on A: or B: becomes a notice and an empty drive;
// on C: it is thrown on. tablesDisagree is only ever set to true, so the caller must start it at
// false.
void MediaStore::restoreDrive(int index, bool& tablesDisagree)
{
    DriveState& drive = status_->drives[index];
    try {
        std::wstring value = readSetting(L"Drives", kDriveKeys[index], kDefaultPaths[index]);
        if (value.empty())
            return;
        // The text is checked before it is joined, which rejects values such as "..\x.img" or
        // "D:\x.img". The containment check below then catches a plain-looking path that leads out
        // through a link.
        if (!isPlainRelativePath(value))
            throw std::runtime_error("Invalid saved media path.");
        fs::path data = hostPathFromWide(dataDir_);
        fs::path imagePath = joinSavedPath(data, value);
        if (!isPathWithinFolder(imagePath, data))
            throw std::runtime_error("Saved media points outside the machine folder.");
        MediaKind wanted = index == 2 ? MediaKind::HardDiskImage : MediaKind::FloppyImage;
        MediaClassification classification;
        // One failure is let through: this exact message, for C:, and only after a fresh read of
        // the file confirms that the table copies are the sole problem.
        try {
            classification = classifyMediaFile(imagePath, ImageAccess::Mapped);
        } catch (const std::runtime_error& error) {
            // DOS stopped between the two table writes: C: comes up as it is.
            if (index != 2 || std::string(error.what()) != kTablesDisagree ||
                !onlyTableCopiesDisagree(readImageFile(imagePath)))
                throw;
            // The classifier threw instead of returning, so the two fields used below are filled
            // in by hand.
            classification.kind = MediaKind::HardDiskImage;
            classification.byteSize = hostFileSize(imagePath);
            tablesDisagree = true;
        }
        if (classification.kind != wanted)
            throw std::runtime_error("The saved image is not a compatible disk.");
        // Read before the mount, which needs it to choose writable or read-only access.
        drive.readOnly = readSettingInt(L"ReadOnly", kDriveKeys[index], 0) != 0;
        std::wstring wide = hostWideText(imagePath);
        if (!backend_.mountDrive(wide, DriveNumber::fromSlot(index), !drive.readOnly))
            throw std::runtime_error("The saved media cannot be opened.");
        drive.imagePath = wide;
        drive.mounted = true;
        drive.imageSize = classification.byteSize;
        drive.label = readSetting(L"Names", kDriveKeys[index], kDefaultNames[index]);
    } catch (const std::exception& error) {
        if (index == 2)
            throw std::runtime_error(std::string("Unable to initialize drive C:. ") + error.what());
        drive.imagePath.clear();
        drive.mounted = false;
        drive.label = L"Empty";
        postNotice(*status_, L"A saved floppy was unavailable. Its drive is empty; C: started normally. " +
                                 widenMessage(error.what()));
    }
}

std::wstring MediaStore::readSetting(const std::wstring& section, const std::wstring& key, const std::wstring& fallback)
{
    return host_.readProfileString(hostPathFromWide(mediaIniPath_), section, key, fallback);
}

// The empty fallback marks a missing value, so a missing key and a blank one both give the
// caller's default.
int MediaStore::readSettingInt(const std::wstring& section, const std::wstring& key, int fallback)
{
    std::wstring text = readSetting(section, key, L"");
    return text.empty() ? fallback : profileInteger(text, fallback);
}

// The whole new text goes to a new file beside "media.ini", is flushed and read back,
// and only then takes the old file's place: a failure leaves the old file as it was.
void MediaStore::writeSettings(const std::function<void(SettingsText&)>& change)
{
    fs::path ini = hostPathFromWide(mediaIniPath_);
    SettingsText text;
    // A missing file starts from empty text. One that exists but cannot be read stops the change,
    // since writing on would replace all the other settings with this one.
    if (hostExists(ini)) {
        std::optional<std::vector<uint8_t>> current = host_.readFile(ini);
        if (!current)
            throw std::runtime_error(mediatext::kSettingsNotSaved);
        text = SettingsText::fromBytes(*current);
    }
    change(text);
    std::vector<uint8_t> bytes = text.toBytes();
    // Placed in the same folder as "media.ini", so the final move stays on one volume.
    fs::path temporary = ini.parent_path() / makeUniqueName(host_, L"media.ini.new-");
    try {
        writeNewFileFlushed(host_, temporary, bytes);
    } catch (const std::exception&) {
        throw std::runtime_error(mediatext::kSettingsNotSaved);
    }
    std::optional<std::vector<uint8_t>> written = host_.readFile(temporary);
    if (!written || *written != bytes || !host_.moveFileReplacing(temporary, ini)) {
        host_.deleteFile(temporary);
        throw std::runtime_error(mediatext::kSettingsNotSaved);
    }
}

void MediaStore::refreshDriveStates()
{
    for (int index = 0; index < 3; ++index) {
        DriveState& drive = status_->drives[index];
        drive.dirty = backend_.driveDirty(DriveNumber::fromSlot(index));
        drive.operationCount = backend_.driveOperationCount(DriveNumber::fromSlot(index));
        if (index < 2) {
            status_->floppyLabels[index] = drive.mounted ? drive.label : L"";
            status_->floppyImages[index] = drive.imagePath;
        }
    }
}

// Saves the record as it stands, so callers update it first. An empty drive is saved with a blank
// path, which restoreDrive takes as nothing to mount.
void MediaStore::saveDriveSettings(DriveNumber number)
{
    const DriveState& drive = status_->drives[number.slot()];
    std::wstring relative;
    if (drive.mounted) {
        std::error_code error;
        // Both paths are made canonical so that they compare in the same form. With data folder
        // C:\Data, the image C:\Data\Media\a.img is saved as Media\a.img, a form restoreDrive
        // accepts.
        fs::path data = fs::weakly_canonical(hostPathFromWide(dataDir_), error);
        fs::path image = error ? fs::path() : fs::weakly_canonical(hostPathFromWide(drive.imagePath), error);
        if (error)
            throw std::runtime_error(mediatext::kSettingsNotSaved);
        relative = hostWideText(image.lexically_relative(data));
    }
    // The drive's three entries change together or not at all.
    writeSettings([&](SettingsText& text) {
        text.set(L"Drives", kDriveKeys[number.slot()], relative);
        text.set(L"Names", kDriveKeys[number.slot()], drive.label);
        text.set(L"ReadOnly", kDriveKeys[number.slot()], drive.readOnly ? L"1" : L"0");
    });
}

// Newest first: an equal entry is removed and the path goes in front in its new spelling. Adding a
// new path to ten entries gives eleven, and the last is dropped.
void MediaStore::addRecent(RecentMediaList list, const std::wstring& path)
{
    size_t index = static_cast<size_t>(list);
    std::vector<std::wstring>& entries = status_->recentMedia[index];
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::wstring& entry) { return sameRecentPath(entry, path); }),
                  entries.end());
    entries.insert(entries.begin(), path);
    if (entries.size() > kRecentLimit)
        entries.resize(kRecentLimit);
    // Writes all ten keys, blank beyond the end of the list, so a list that got shorter leaves no
    // old values behind.
    writeSettings([&](SettingsText& text) {
        for (size_t key = 0; key < kRecentLimit; ++key)
            text.set(kRecentSections[index], std::to_wstring(key), key < entries.size() ? entries[key] : L"");
    });
}

// Only builds the path; the caller creates what goes there.
fs::path MediaStore::makeUniqueImagePath(const std::wstring& folder, const std::wstring& prefix)
{
    return hostPathFromWide(dataDir_) / hostPathFromWide(folder) / hostPathFromWide(makeUniqueName(host_, prefix));
}

void MediaStore::clearRecent(MediaResult& result)
{
    for (std::vector<std::wstring>& entries : status_->recentMedia)
        entries.clear();
    try {
        writeSettings([](SettingsText& text) {
            for (const wchar_t* section : kRecentSections)
                text.removeSection(section);
        });
    } catch (const std::exception&) {
        // The lists are empty for this run; the file keeps them until the next change.
    }
    result.message = L"Recent media cleared.";
}
