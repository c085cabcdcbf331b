/*
 * Sends save and export requests whose destinations pass through symbolic links or a hard link,
 * and checks which ones the store refuses. LinkedRig opens a store and puts the links beside its
 * data folder. A table row then supplies the request kind, the drive, a function that builds the
 * destination from that rig, and the expected refusal or null. The test fingerprints the data
 * folder before and after each request, so refused and accepted requests alike must leave its
 * files as they were.
 */
#ifndef _WIN32
// Export destinations that reach the data folder through symbolic links or a second
// name of one of its files: refused, and every file of the data folder stays as it was.
#include "tests/media/media_store_fixture.h"

#include "host/host_fs.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// Both sentences are compared whole with the result's message, so a new wording in the store has
// to be repeated here.
constexpr char kSaveRefused[] = "Choose an export location outside the active machine folder.";
constexpr char kExportRefused[] = "Choose a new export folder outside the machine directory.";

// Every file below the folder with its content fingerprint.
std::map<fs::path, std::string> snapshot(const fs::path& folder)
{
    // Keyed by path, so comparing two snapshots shows added, missing and renamed files as well as
    // changed content.
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path()] = fileHash(entry.path());
    }
    return files;
}

// A rig with a private floppy copy in B: and a backup of C: in "Backups", and links
// beside the data folder: one to the folder, one to "Media", one to "Backups", one to
// "HardDisk.img", a hard link to "DOS.img", and a link to a folder elsewhere.
struct LinkedRig {
    StoreRig rig;
    fs::path floppyCopy;
    fs::path backup;

    LinkedRig()
    {
        // The image lies outside the data folder, and mounting it is what puts the private copy
        // into "Media" that floppyCopy picks up below.
        testsupport::writeFile(rig.temp / "other.img", smallFloppy());
        rig.open();
        MediaRequest mount;
        mount.kind = MediaRequestKind::MountFloppy;
        mount.drive = kDriveB;
        mount.paths = {hostWideText(rig.temp / "other.img")};
        EXPECT_TRUE(rig.store->handleRequest(mount).ok);
        MediaRequest change;
        change.kind = MediaRequestKind::ModifyEntry;
        // This change of C: is made for its side effect, the backup file it leaves in "Backups".
        // It must succeed before backup is read.
        change.dosName = "NEW";
        EXPECT_TRUE(rig.store->handleRequest(change).ok);
        floppyCopy = rig.filesIn("Media").at(0);
        backup = rig.filesIn("Backups").at(0);
        fs::create_directory_symlink(rig.data, rig.temp / "machine-folder-link");
        fs::create_directory_symlink(rig.data / "Media", rig.temp / "media-link");
        fs::create_directory_symlink(rig.data / "Backups", rig.temp / "backups-link");
        fs::create_symlink(rig.data / "HardDisk.img", rig.temp / "hard-disk-link.img");
        // A hard link has no target to resolve: its path stays outside the data folder, so only
        // the identity of the file shows that it is DOS.img.
        fs::create_hard_link(rig.data / "DOS.img", rig.temp / "second-name.img");
        fs::create_directories(rig.temp / "elsewhere");
        fs::create_directory_symlink(rig.temp / "elsewhere", rig.temp / "elsewhere-link");
    }
};

struct DestinationCase {
    const char* name;
    MediaRequestKind kind;
    DriveNumber drive;
    // A function rather than a path, because the names of the floppy copy and the backup are known
    // only once the row's rig exists.
    std::function<fs::path(const LinkedRig&)> destination;
    const char* refusal;  // null: the request succeeds
};

TEST(MediaExportDestinations, LinksIntoTheDataFolderAreRefused)
{
    using K = MediaRequestKind;
    const fs::path link = "machine-folder-link";
    // The row "through a link and back out" leads to machine-folder-link/Media/../HardDisk.img,
    // which is C:'s own file again. The two rows with elsewhere-link expect success, so a link as
    // such is no reason to refuse.
    const DestinationCase cases[] = {
        {"A: over C: through a folder link", K::SaveDiskImage, kDriveA,
         [&](const LinkedRig& r) { return r.rig.temp / link / "HardDisk.img"; }, kSaveRefused},
        {"a new file through a folder link", K::SaveDiskImage, kDriveC,
         [&](const LinkedRig& r) { return r.rig.temp / link / "NEW.IMG"; }, kSaveRefused},
        {"the folder link itself", K::SaveDiskImage, kDriveC, [&](const LinkedRig& r) { return r.rig.temp / link; },
         kSaveRefused},
        {"C: over B:'s private copy", K::SaveDiskImage, kDriveC,
         [](const LinkedRig& r) { return r.rig.temp / "media-link" / r.floppyCopy.filename(); }, kSaveRefused},
        {"A: over a backup", K::SaveDiskImage, kDriveA,
         [](const LinkedRig& r) { return r.rig.temp / "backups-link" / r.backup.filename(); }, kSaveRefused},
        {"A: over a link to C:", K::SaveDiskImage, kDriveA,
         [](const LinkedRig& r) { return r.rig.temp / "hard-disk-link.img"; }, kSaveRefused},
        {"C: over a second name of A:", K::SaveDiskImage, kDriveC,
         [](const LinkedRig& r) { return r.rig.temp / "second-name.img"; }, kSaveRefused},
        {"through a link and back out", K::SaveDiskImage, kDriveC,
         [&](const LinkedRig& r) { return r.rig.temp / link / "Media" / ".." / "HardDisk.img"; }, kSaveRefused},
        {"a folder link elsewhere", K::SaveDiskImage, kDriveC,
         [](const LinkedRig& r) { return r.rig.temp / "elsewhere-link" / "saved.img"; }, nullptr},
        {"export through a folder link", K::ExportFiles, kDriveC,
         [&](const LinkedRig& r) { return r.rig.temp / link / "OUT"; }, kExportRefused},
        {"export into Media through its link", K::ExportFiles, kDriveC,
         [](const LinkedRig& r) { return r.rig.temp / "media-link" / "OUT"; }, kExportRefused},
        {"export through a folder link elsewhere", K::ExportFiles, kDriveC,
         [](const LinkedRig& r) { return r.rig.temp / "elsewhere-link" / "OUT"; }, nullptr},
    };
    for (const DestinationCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own rig, so files written by an accepted row cannot affect the next
        // one.
        LinkedRig linked;
        StoreRig& rig = linked.rig;
        const std::map<fs::path, std::string> before = snapshot(rig.data);
        MediaRequest request;
        request.kind = row.kind;
        request.drive = row.drive;
        request.dosPath = "C:\\README.TXT";
        request.paths = {hostWideText(row.destination(linked))};
        MediaResult result = rig.store->handleRequest(request);
        EXPECT_EQ(result.ok, row.refusal == nullptr) << narrow(result.message);
        if (row.refusal) {
            EXPECT_EQ(narrow(result.message), row.refusal);
        }
        EXPECT_EQ(snapshot(rig.data), before);
        // This name lies outside the snapshot. A save that replaced the name instead of writing
        // through it would leave DOS.img intact and show only here.
        EXPECT_EQ(fileHash(rig.temp / "second-name.img"), before.at(rig.data / "DOS.img"));
        // Whatever the outcome, the backend must still have C: mounted from the file the status
        // names.
        EXPECT_EQ(rig.backend.mounted[2], rig.status.drives[2].imagePath);
    }
}

}  // namespace
#endif
