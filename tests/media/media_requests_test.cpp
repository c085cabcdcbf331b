/*
 * Sends requests to a MediaStore that works on real files in a temporary folder and on a back end
 * that only logs its calls. The table test gives each row its own rig, opens it, drops the calls
 * made while opening, then sends one request and compares the result, the message, the restart
 * count and the call log. The log shows both the order of drive operations and what a refused
 * request left alone. The remaining tests cover import results, a write-protected C:, ZIP requests
 * with the helper process replaced by a lambda, and a C: that fails to remount.
 */
#include "tests/media/media_store_fixture.h"

#include "host/host_fs.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// Drives reach the back end as DriveNumber only: a bare slot or BIOS number does not compile.
static_assert(!std::is_invocable_v<decltype(&MediaBackend::mountDrive), MediaBackend&, const std::wstring&, int, bool>);
// The object argument is valid, so the int is what makes these calls ill-formed; an implicit
// conversion from int to DriveNumber would stop the build here.
static_assert(!std::is_invocable_v<decltype(&MediaBackend::unmountDrive), MediaBackend&, int>);
static_assert(!std::is_invocable_v<decltype(&MediaBackend::flushDrive), MediaBackend&, int>);
static_assert(!std::is_invocable_v<decltype(&MediaBackend::setBootDrive), MediaBackend&, int>);
// So does a request: D: and numbers outside the drive table cannot be asked for.
static_assert(std::is_same_v<decltype(MediaRequest::drive), DriveNumber>);

// Compared in full by the rows that put a new image in a drive: a floppy, a blank floppy, a
// changed C: and a new C:.
constexpr char kReady[] = "Media is ready. Oxbrin uses a private copy; your original file is unchanged.";
// The import request that expects this text names no destination, so C:\GAMES is what an import
// gets by default.
constexpr char kImported[] =
    "Imported 2 file(s) to C:\\GAMES.\n\nA backup of C: was saved before this change. DOS will restart to read the "
    "updated filesystem.";

// Builds a request from the fields most rows need. Rows that need a DOS path, an import policy or
// a blank capacity set those on the returned object.
MediaRequest make(MediaRequestKind kind, DriveNumber drive = kDriveC, std::vector<fs::path> paths = {},
                  bool enabled = false)
{
    MediaRequest request;
    request.kind = kind;
    request.drive = drive;
    for (const fs::path& path : paths)
        request.paths.push_back(hostWideText(path));
    request.enabled = enabled;
    return request;
}

// One row of the table: how to build the request, and what the result, the back end and the
// machine status must look like afterwards.
struct RequestCase {
    const char* name;
    // A function rather than a ready request, because paths depend on the row's own temporary
    // folder. It may also prepare the rig, for example by arming a failure or replacing a file.
    std::function<MediaRequest(StoreRig&)> request;
    bool ok;
    // Null leaves the text unchecked; an empty string demands an empty message.
    const char* message;
    int restarted;
    const char* calls;  // the back end's calls during the request
    // Runs after the common comparisons, for effects that only this row has; null when there are
    // none.
    std::function<void(StoreRig&, const MediaResult&)> check;
};

// A host folder with two files to import, and a second floppy outside the data folder.
void addHostFiles(StoreRig& rig)
{
    fs::create_directories(rig.temp / "in");
    testsupport::writeFile(rig.temp / "in" / "ONE.TXT", {'1'});
    testsupport::writeFile(rig.temp / "in" / "TWO.TXT", {'2', '2'});
    testsupport::writeFile(rig.temp / "other.img", smallFloppy());
    // Seed 7 differs from the rig's own C:, which uses seed 1, so a hash can tell the old disk
    // from the new one.
    testsupport::writeFile(rig.temp / "disk.hdd", smallHardDisk(7));
}

TEST(MediaRequests, EveryKindTable)
{
    using K = MediaRequestKind;
    // In the expected logs, "mount 1 w floppy-N.img" is the operation, the drive's BIOS number (0,
    // 1, or 128 for C:), w for writable or r for read-only, and the file name with its unique
    // numbers replaced by N. Calls are joined by "|". The status tables use slots instead, where
    // C: is 2.
    const RequestCase cases[] = {
        {"unknown kind", [](StoreRig&) { return make(static_cast<K>(16)); }, false, "Unsupported media request.", 0, "",
         nullptr},
        {"mount floppy in B:", [](StoreRig& rig) { return make(K::MountFloppy, kDriveB, {rig.temp / "other.img"}); },
         true, kReady, 0, "mount 1 w floppy-N.img",
         [](StoreRig& rig, const MediaResult&) {
             // The label and the recent entry keep the name and path the user chose, while the ini
             // points at the copy under Media.
             EXPECT_EQ(rig.status.drives[1].label, L"other.img");
             EXPECT_EQ(rig.status.recentMedia[0].front(), hostWideText(rig.temp / "other.img"));
             EXPECT_NE(rig.iniText().find("[Drives]\nB=Media"), std::string::npos) << rig.iniText();
             EXPECT_EQ(rig.status.floppyLabels[1], L"other.img");
         }},
        {"mount into B: the image A: holds",
         [](StoreRig& rig) { return make(K::MountFloppy, kDriveB, {rig.data / "DOS.img"}); }, true, kReady, 0,
         "flush 0|mount 1 w floppy-N.img",
         [](StoreRig& rig, const MediaResult&) { EXPECT_EQ(rig.status.drives[1].label, L"DOS.img"); }},
        {"mount into B: the image A: holds, A: cannot save",
         [](StoreRig& rig) {
             // A: holds the requested image, so its pending changes must reach the file before it
             // is copied. With that flush failing, the log has to end at "flush 0".
             rig.backend.failNext("flush", 1);
             return make(K::MountFloppy, kDriveB, {rig.data / "DOS.img"});
         },
         false, "The drive holding this image could not save its pending changes. The current disk is unchanged.", 0,
         "flush 0",
         [](StoreRig& rig, const MediaResult&) {
             // The refusal leaves B: empty and no copy behind in Media.
             EXPECT_FALSE(rig.status.drives[1].mounted);
             EXPECT_TRUE(rig.filesIn("Media").empty());
         }},
        {"mount two images",
         [](StoreRig& rig) {
             // The same image twice still counts as two paths, so the request is refused.
             return make(K::MountFloppy, kDriveA, {rig.temp / "other.img", rig.temp / "other.img"});
         },
         false, "Choose one disk image.", 0, "", nullptr},
        {"mount a hard disk as floppy",
         [](StoreRig& rig) { return make(K::MountFloppy, kDriveA, {rig.temp / "disk.hdd"}); }, false,
         "This is not a supported raw floppy. A hard-disk image belongs in C:; an archive should be imported.", 0, "",
         nullptr},
        {"mount on C:", [](StoreRig& rig) { return make(K::MountFloppy, kDriveC, {rig.temp / "other.img"}); }, false,
         "C: stays mounted. Use Change Image to switch it.", 0, "", nullptr},
        {"eject A:", [](StoreRig&) { return make(K::EjectFloppy, kDriveA); }, true,
         "Floppy ejected. Its saved copy is retained in the Media folder.", 0, "unmount 0",
         [](StoreRig& rig, const MediaResult&) {
             // Ejecting empties the drive but must leave its image file on disk.
             EXPECT_FALSE(rig.status.drives[0].mounted);
             EXPECT_TRUE(fs::exists(rig.data / "DOS.img"));
         }},
        {"eject empty B:", [](StoreRig&) { return make(K::EjectFloppy, kDriveB); }, true,
         "Floppy ejected. Its saved copy is retained in the Media folder.", 0, "",
         [](StoreRig& rig, const MediaResult&) {
             // The back end gets no call for a drive that is already empty, yet the choice is
             // saved: B= without a path, and the label Empty.
             std::string ini = rig.iniText();
             EXPECT_NE(ini.find("[Drives]\nB=\n"), std::string::npos) << ini;
             EXPECT_NE(ini.find("[Names]\nB=Empty\n"), std::string::npos) << ini;
         }},
        {"eject C:", [](StoreRig&) { return make(K::EjectFloppy, kDriveC); }, false,
         "C: stays mounted. Use Change Image to switch it.", 0, "", nullptr},
        {"list root", [](StoreRig&) { return make(K::ListFolder); }, true, "", 0,
         "unmount 128|mount 128 w HardDisk.img",
         [](StoreRig&, const MediaResult& result) {
             // README.TXT is the one file smallHardDisk puts on the disk. Even this listing takes
             // C: out of the machine and puts it back, without a reset.
             ASSERT_EQ(result.entries.size(), 1u);
             EXPECT_EQ(result.entries[0].name, "README.TXT");
             EXPECT_EQ(result.dosFolder, "C:\\");
         }},
        {"new folder",
         [](StoreRig&) {
             // The operation and DOS path stay at their defaults, and the expected message shows
             // that this changes C:. Unlike a listing, the change costs a backup and a reset.
             MediaRequest request = make(K::ModifyEntry);
             request.dosName = "GAMES";
             return request;
         },
         true, "C: was updated and a backup was saved. DOS will restart.", 1,
         "unmount 128|mount 128 w HardDisk.img|reset",
         [](StoreRig& rig, const MediaResult&) { EXPECT_EQ(rig.filesIn("Backups").size(), 1u); }},
        {"rename a missing item",
         [](StoreRig&) {
             // The missing item is noticed with C: already taken out, so the log still needs the
             // mount that brings it back. As nothing changed, no backup and no reset may follow.
             MediaRequest request = make(K::ModifyEntry);
             request.dosOperation = DosItemOperation::Rename;
             request.dosPath = "C:\\NOPE.TXT";
             request.dosName = "B.TXT";
             return request;
         },
         false, nullptr, 0, "unmount 128|mount 128 w HardDisk.img",
         [](StoreRig& rig, const MediaResult&) { EXPECT_TRUE(rig.filesIn("Backups").empty()); }},
        {"import two files", [](StoreRig& rig) { return make(K::ImportFiles, kDriveC, {rig.temp / "in"}); }, true,
         nullptr, 1, "unmount 128|mount 128 w HardDisk.img|reset", nullptr},
        {"import cancelled by a conflict",
         [](StoreRig& rig) {
             MediaRequest request = make(K::ImportFiles, kDriveC, {rig.temp / "in" / "ONE.TXT"});
             // The root already holds README.TXT, so a host file of that name meets it there and
             // the Cancel policy ends the import.
             request.import.destination = "C:\\";
             request.import.policy = ConflictPolicy::Cancel;
             testsupport::writeFile(rig.temp / "in" / "README.TXT", {'x'});
             // Replaces the ONE.TXT path given to make(), leaving README.TXT as the only file to
             // import.
             request.paths = {hostWideText(rig.temp / "in" / "README.TXT")};
             return request;
         },
         false, nullptr, 0, "unmount 128|mount 128 w HardDisk.img",
         [](StoreRig& rig, const MediaResult&) {
             // A cancelled import leaves the image byte for byte as the rig wrote it, and its
             // source does not enter the recent list.
             EXPECT_EQ(fileHash(rig.data / "HardDisk.img"), contentHash(smallHardDisk(1)));
             EXPECT_TRUE(rig.status.recentMedia[3].empty());
         }},
        {"export a file out",
         [](StoreRig& rig) {
             // The host path is the folder to create and dosPath is what to read from C:, so an
             // export uses the two fields in the opposite direction to an import.
             MediaRequest request = make(K::ExportFiles, kDriveC, {rig.temp / "out"});
             request.dosPath = "C:\\README.TXT";
             return request;
         },
         true, "The selected DOS files were exported to Windows.", 0, "unmount 128|mount 128 w HardDisk.img",
         [](StoreRig& rig, const MediaResult&) { EXPECT_TRUE(fs::exists(rig.temp / "out")); }},
        {"export into the data folder",
         [](StoreRig& rig) {
             // Media lies under the data folder, so this destination is refused, but only with C:
             // already out: the log shows the unmount and mount pair, and the folder must not
             // appear.
             MediaRequest request = make(K::ExportFiles, kDriveC, {rig.data / "Media" / "out"});
             request.dosPath = "C:\\README.TXT";
             return request;
         },
         false, "Choose a new export folder outside the machine directory.", 0, "unmount 128|mount 128 w HardDisk.img",
         [](StoreRig& rig, const MediaResult&) { EXPECT_FALSE(fs::exists(rig.data / "Media" / "out")); }},
        {"change C: to a floppy",
         [](StoreRig& rig) { return make(K::ChangeHardDisk, kDriveC, {rig.temp / "other.img"}); }, false,
         "Choose a raw partitioned FAT16 hard disk, not a floppy or container image.", 0, "", nullptr},
        {"change C:", [](StoreRig& rig) { return make(K::ChangeHardDisk, kDriveA, {rig.temp / "disk.hdd"}); }, true,
         kReady, 1, "flush 128|mount 128 w hard-N.img|unmount 128|mount 128 w hard-N.img|reset",
         [](StoreRig& rig, const MediaResult&) {
             // The request named A:, yet C: is what changes: this kind of request does not go by
             // the drive field. The one backup holds the previous disk, recognised by seed 1, and
             // the recent list holds the original path rather than that of the copy.
             EXPECT_EQ(rig.status.drives[2].label, L"disk.hdd");
             ASSERT_EQ(rig.filesIn("Backups").size(), 1u);
             EXPECT_EQ(fileHash(rig.filesIn("Backups")[0]), contentHash(smallHardDisk(1)));
             EXPECT_EQ(rig.status.recentMedia[1].front(), hostWideText(rig.temp / "disk.hdd"));
         }},
        {"new C:", [](StoreRig&) { return make(K::NewHardDisk, kDriveB, {}, true); }, true, kReady, 1,
         "flush 128|mount 128 r hard-N.img|reset",
         [](StoreRig& rig, const MediaResult&) {
             // The enabled flag passed as true asks for a write-protected disk, which is why the
             // log says r and the status says read-only. The B: in the request has no effect, and
             // the recent entry is the template's path.
             EXPECT_EQ(rig.status.drives[2].label, L"New Oxbrin system disk");
             EXPECT_EQ(rig.status.recentMedia[1].front(), hostWideText(rig.assets / "dos" / "system20.img"));
             EXPECT_TRUE(rig.status.drives[2].readOnly);
         }},
        {"new C: from a damaged template",
         [](StoreRig& rig) {
             // Puts a floppy image where the hard disk template belongs. The empty log requires
             // the refusal to come before C: is flushed or replaced.
             testsupport::writeFile(rig.assets / "dos" / "system20.img", smallFloppy());
             return make(K::NewHardDisk);
         },
         false, "Choose a raw partitioned FAT16 hard disk, not a floppy or container image.", 0, "", nullptr},
        {"protect empty B:", [](StoreRig&) { return make(K::SetWriteProtection, kDriveB, {}, true); }, false,
         "Insert a disk first.", 0, "", nullptr},
        {"protect A:", [](StoreRig&) { return make(K::SetWriteProtection, kDriveA, {}, true); }, true,
         "Write protection is on.", 0, "mount 0 r DOS.img",
         [](StoreRig& rig, const MediaResult&) {
             // C=0 was in the file before the request, so the new key for A: lands after it in the
             // same section. The log shows the same DOS.img mounted again, now read-only.
             EXPECT_NE(rig.iniText().find("[ReadOnly]\nC=0\nA=1"), std::string::npos);
         }},
        {"unprotect C:", [](StoreRig&) { return make(K::SetWriteProtection, kDriveC, {}, false); }, true,
         "Write protection is off.", 0, "mount 128 w HardDisk.img", nullptr},
        {"blank floppy in B:",
         [](StoreRig&) {
             MediaRequest request = make(K::NewBlankFloppy, kDriveB);
             // 737,280 bytes is 720 * 1024; the same number must come back as the image size.
             request.blankCapacity = 737'280;
             return request;
         },
         true, kReady, 0, "mount 1 w floppy-N.img",
         [](StoreRig& rig, const MediaResult&) {
             EXPECT_EQ(rig.status.drives[1].label, L"New blank floppy");
             EXPECT_EQ(rig.status.drives[1].imageSize, 737'280u);
             // A blank disk has no original file elsewhere, so here the recent entry is the
             // mounted image itself.
             EXPECT_EQ(rig.status.recentMedia[0].front(), rig.status.drives[1].imagePath);
         }},
        {"blank floppy of odd size",
         [](StoreRig&) {
             MediaRequest request = make(K::NewBlankFloppy, kDriveA);
             // Refused before the back end is called, so the floppy in A: stays as it is.
             request.blankCapacity = 1'000'000;
             return request;
         },
         false, "Unsupported blank floppy capacity.", 0, "", nullptr},
        {"save C: image", [](StoreRig& rig) { return make(K::SaveDiskImage, kDriveC, {rig.temp / "saved.img"}); }, true,
         "The complete disk image was saved.", 0, "flush 128",
         [](StoreRig& rig, const MediaResult&) {
             // The flush of C: in the log puts pending writes into the image before it is saved;
             // the result must equal the source byte for byte.
             EXPECT_EQ(fileHash(rig.temp / "saved.img"), contentHash(smallHardDisk(1)));
         }},
        {"save without a path", [](StoreRig&) { return make(K::SaveDiskImage, kDriveC); }, false,
         "Choose an export destination.", 0, "", nullptr},
        {"save into the data folder",
         [](StoreRig& rig) { return make(K::SaveDiskImage, kDriveA, {rig.data / "X.IMG"}); }, false,
         "Choose an export location outside the active machine folder.", 0, "", nullptr},
        {"save empty B:", [](StoreRig& rig) { return make(K::SaveDiskImage, kDriveB, {rig.temp / "b.img"}); }, false,
         "This drive is empty.", 0, "", nullptr},
        {"flush all", [](StoreRig&) { return make(K::FlushDrives); }, true, "", 0, "flush 0|flush 1|flush 128",
         nullptr},
        {"flush failing on B:",
         [](StoreRig& rig) {
             // The count starts with the back end's first flush, so 2 means B: because opening the
             // rig flushes nothing. C: is not tried after the failure, which is why the log stops
             // at "flush 1".
             rig.backend.failAt["flush"] = 2;
             return make(K::FlushDrives);
         },
         false, "A drive could not flush pending data. The media remains mounted.", 0, "flush 0|flush 1", nullptr},
        {"clear recent",
         [](StoreRig& rig) {
             // Gives the request something to clear, since a new rig has no archive in its list.
             rig.store->addRecent(RecentMediaList::Archive, L"C:\\z.zip");
             return make(K::ClearRecent);
         },
         true, "Recent media cleared.", 0, "",
         [](StoreRig& rig, const MediaResult&) {
             // The entry must go from the status and its key from the file, or the list would come
             // back at the next start.
             EXPECT_TRUE(rig.status.recentMedia[4].empty());
             EXPECT_EQ(rig.iniText().find("RecentArchive"), std::string::npos);
         }},
        {"restore preference", [](StoreRig&) { return make(K::SetRestoreRemovable, kDriveC, {}, false); }, true, "", 0,
         "",
         [](StoreRig& rig, const MediaResult&) {
             // Switching the preference off is saved as an explicit 0, not by leaving out the key.
             EXPECT_FALSE(rig.status.restoreRemovable);
             EXPECT_NE(rig.iniText().find("[Preferences]\nRestoreRemovable=0"), std::string::npos);
         }},
        {"preview two archives",
         [](StoreRig& rig) {
             // Neither path exists, so the message shows that the number of paths is checked
             // before the files are looked at.
             return make(K::PreviewZip, kDriveC, {rig.temp / "a", rig.temp / "b"});
         },
         false, "Select one ZIP archive.", 0, "", nullptr},
        {"preview a floppy", [](StoreRig& rig) { return make(K::PreviewZip, kDriveC, {rig.temp / "other.img"}); },
         false, "Only ZIP archive import is enabled.", 0, "", nullptr},
        {"import two archives",
         [](StoreRig& rig) {
             // The same refusal as for the preview, but the log differs: an import takes C: out
             // before it counts the archives, while a preview leaves C: alone.
             return make(K::ImportZip, kDriveC, {rig.temp / "a", rig.temp / "b"});
         },
         false, "Select one ZIP archive.", 0, "unmount 128|mount 128 w HardDisk.img", nullptr},
    };
    for (const RequestCase& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        addHostFiles(rig);
        // This is the C=0 that the row protecting A: expects to find in front of its own key.
        rig.writeIni("[ReadOnly]\nC=0\n");
        rig.open();
        // Drops the calls made while opening, so the log below holds the request's calls alone.
        rig.takeCalls();
        // Built only now that the host files exist and the store is open, so a failure armed by
        // the row cannot hit the opening.
        MediaRequest request = row.request(rig);
        MediaResult result = rig.store->handleRequest(request);
        EXPECT_EQ(result.ok, row.ok) << narrow(result.message);
        if (row.message) {
            EXPECT_EQ(narrow(result.message), row.message);
        }
        EXPECT_EQ(result.restarted, row.restarted);
        EXPECT_EQ(rig.takeCalls(), row.calls);
        // An ASSERT that fails inside the check leaves only that lambda, so the table goes on with
        // the next row.
        if (row.check)
            row.check(rig, result);
        // C: is in the machine after every request, as the status says.
        EXPECT_EQ(rig.backend.mounted[2], rig.status.drives[2].imagePath);
    }
}

// Imports two single files rather than a folder, to pin down the whole message, the returned
// listing and the order of the recent list.
TEST(MediaRequests, ImportMessageAndRecentFolders)
{
    StoreRig rig;
    addHostFiles(rig);
    rig.open();
    testsupport::writeFile(rig.temp / "THREE.TXT", {'3'});
    MediaRequest request =
        make(MediaRequestKind::ImportFiles, kDriveC, {rig.temp / "in" / "ONE.TXT", rig.temp / "in" / "TWO.TXT"});
    MediaResult result = rig.store->handleRequest(request);
    EXPECT_EQ(narrow(result.message), kImported);
    EXPECT_EQ(result.dosFolder, "C:\\GAMES");
    // The listing is of the destination folder: the two imported files, without the README.TXT in
    // the root.
    EXPECT_EQ(result.entries.size(), 2u);
    // Each imported path is put at the front, so TWO.TXT, added after ONE.TXT, comes first.
    EXPECT_EQ(rig.status.recentMedia[3], (std::vector<std::wstring>{hostWideText(rig.temp / "in" / "TWO.TXT"),
                                                                    hostWideText(rig.temp / "in" / "ONE.TXT")}));
}

TEST(MediaRequests, WriteProtectedHardDisk)
{
    StoreRig rig;
    addHostFiles(rig);
    rig.writeIni("[ReadOnly]\nC=1\n");
    rig.open();
    rig.takeCalls();
    for (MediaRequestKind kind :
         {MediaRequestKind::ImportFiles, MediaRequestKind::ModifyEntry, MediaRequestKind::ImportZip}) {
        // The same bare request serves all three kinds, though it lacks a DOS name and a ZIP file:
        // the protection message shows that the check comes before those details matter.
        MediaResult result = rig.store->handleRequest(make(kind, kDriveC, {rig.temp / "in"}));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(narrow(result.message), "C: is write protected. Turn off write protection before making changes.");
    }
    // Covers the whole loop: none of the three requests may take C: out of the machine.
    EXPECT_EQ(rig.takeCalls(), "");
    MediaResult listed = rig.store->handleRequest(make(MediaRequestKind::ListFolder));
    EXPECT_TRUE(listed.ok);
    // Reading is still allowed, and C: must come back read-only (r) so that a listing does not
    // lift the protection.
    EXPECT_EQ(rig.takeCalls(), "unmount 128|mount 128 r HardDisk.img");
}

TEST(MediaRequests, ZipRequestsThroughTheHelper)
{
    StoreRig rig;
    // "PK" 3 4 is the signature that opens a ZIP entry. The rest is filler, as the lambda below
    // stands in for the helper and unpacks nothing.
    testsupport::writeFile(rig.temp / "game.zip", {'P', 'K', 3, 4, 0, 0, 0, 0});
    std::vector<std::wstring> commandLines;
    int exitCode = 0;
    // Has to be set before open(), which hands the helper settings to the store. The locals are
    // captured by reference, so changing exitCode later still alters the outcome of the next run.
    rig.zip.launch = [&](const HelperProcessRun& run) {
        commandLines.push_back(run.commandLine);
        std::wstring line = run.commandLine;
        // Takes the last quoted argument as the output path: 2 skips the space and the opening
        // quote, and 3 also leaves out the closing one. For x "C:\o", 8 characters with the space
        // at 1, this is 4 characters from 3: C:\o. It relies on nothing following the closing
        // quote.
        fs::path output = hostPathFromWide(line.substr(line.rfind(L" \"") + 2, line.size() - line.rfind(L" \"") - 3));
        // An extraction fills an output folder, whereas a listing writes a single text file. A
        // nonzero exit code produces neither.
        if (exitCode == 0 && line.find(L" extract ") != std::wstring::npos) {
            fs::create_directories(output);
            testsupport::writeFile(output / "PLAY.EXE", {'M', 'Z'});
        } else if (exitCode == 0) {
            std::string listing = "PLAY.EXE 2\n1 file\n";
            testsupport::writeFile(output, std::vector<uint8_t>(listing.begin(), listing.end()));
        }
        return HelperProcessResult{HelperProcessOutcome::Exited, static_cast<uint32_t>(exitCode)};
    };
    rig.open();
    rig.takeCalls();
    MediaRequest preview = make(MediaRequestKind::PreviewZip, kDriveC, {rig.temp / "game.zip"});
    MediaResult listed = rig.store->handleRequest(preview);
    EXPECT_TRUE(listed.ok);
    EXPECT_EQ(narrow(listed.message), "PLAY.EXE 2\n1 file\n");
    // The command line begins with the quoted program: skipping the quote at 0 and stopping before
    // the next one leaves its path.
    EXPECT_EQ(hostPathFromWide(commandLines.back().substr(1, commandLines.back().find(L'"', 1) - 1)),
              rig.temp / "ZipImport.exe");

    MediaRequest import = make(MediaRequestKind::ImportZip, kDriveC, {rig.temp / "game.zip"});
    MediaResult imported = rig.store->handleRequest(import);
    EXPECT_TRUE(imported.ok) << narrow(imported.message);
    EXPECT_EQ(imported.restarted, 1);
    EXPECT_EQ(rig.status.recentMedia[4].front(), hostWideText(rig.temp / "game.zip"));
    // Covers the preview as well as the import: the preview added no call, since there is just one
    // unmount and mount pair.
    EXPECT_EQ(rig.takeCalls(), "unmount 128|mount 128 w HardDisk.img|reset");

    // A failing helper: an error, never an empty listing; C: untouched.
    exitCode = 3;
    // Hashed only now, because the successful import above has already changed C:.
    std::string before = fileHash(rig.data / "HardDisk.img");
    MediaResult failed = rig.store->handleRequest(preview);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(narrow(failed.message), "The ZIP could not be read. It may be damaged, encrypted or unsupported.");
    failed = rig.store->handleRequest(import);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.restarted, 0);
    EXPECT_EQ(fileHash(rig.data / "HardDisk.img"), before);
    // The failed preview adds nothing here. The failed import has taken C: out, so it must mount
    // it again, but without the reset a change would bring.
    EXPECT_EQ(rig.takeCalls(), "unmount 128|mount 128 w HardDisk.img");
}

TEST(MediaRequests, RemountFailureAndItsRetry)
{
    StoreRig rig;
    rig.open();
    rig.takeCalls();
    rig.backend.failAt["mount"] = rig.backend.calls.size() + 100;  // no effect yet
    // First remount fails, the retry succeeds: the request's own failure is reported.
    rig.backend.failAt["mount"] = 4;
    // The back end counts mounts from its creation. Opening the rig used three, so the fourth is
    // this request's remount and the fifth is the retry.
    MediaResult result = rig.store->handleRequest(make(MediaRequestKind::ListFolder));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(narrow(result.message), "C: could not reopen after the operation. Restart the app.");
    EXPECT_EQ(rig.takeCalls(), "unmount 128|mount 128 w HardDisk.img|mount 128 w HardDisk.img");
    // Both fail: the session cannot go on.
    rig.backend.failFrom["mount"] = 5;
    // Five mounts are done, so this request's remount is the sixth and its retry the seventh.
    // failFrom 5 fails both, while failAt 4 no longer matches.
    EXPECT_THROW(
        {
            try {
                rig.store->handleRequest(make(MediaRequestKind::ListFolder));
            } catch (const std::runtime_error& error) {
                // The inner catch exists to compare the text; the exception is thrown on so that
                // EXPECT_THROW still sees it.
                EXPECT_STREQ(error.what(), "C: cannot reopen. Close the app and restore its backup.");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
