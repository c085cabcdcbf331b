/*
 * Opens a media store on a prepared folder and checks what the start-up passes leave behind on C:.
 * In the table test the rig's passes are replaced by small functions that change the image, throw
 * or must not run, and faults are set up in the host or the backend. All of this has to be in
 * place before open(), which does the whole start. Afterwards the disk's hash, the backups, the
 * notice and the recorded backend calls are compared. The last test runs the product's own passes
 * twice on a real guest disk.
 */
#include "tests/media/media_store_fixture.h"

#include "host/host_fs.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

DiskImage withFolder(DiskImage image, const char* name)
{
    return modifyDosItem(std::move(image), DosItemOperation::NewFolder, "C:\\", name);
}

// A null ini or setUp leaves the rig as it is, and null calls means that the call order isn't
// compared. An empty fatal means open() must not throw; the notice is looked at just in that case.
struct PrepCase {
    const char* name;
    const char* ini;
    std::function<void(StoreRig&)> setUp;
    const char* fatal;
    const char* notice;
    bool changed;  // C:'s content after the start
    size_t backups;
    const char* calls;
};

TEST(StartupPreparation, Table)
{
    // The first row shows the normal order: C: (128) is mounted, unmounted for the passes, mounted
    // again and then booted, even with nothing to change. That second mount of C: is the third
    // mount in all, after A: (0) and C:, hence the 3 in the "remount fails" row.
    const PrepCase cases[] = {
        {"nothing to do", nullptr, nullptr, "", "", false, 0,
         "mount 0 w DOS.img|mount 128 w HardDisk.img|unmount 128|mount 128 w HardDisk.img|boot 128"},
        {"a change is committed", nullptr,
         [](StoreRig& rig) {
             rig.passes = [](DiskImageView image, const fs::path&, const fs::path& staging) {
                 EXPECT_EQ(staging.parent_path().filename(), "ImportStaging");
                 EXPECT_EQ(staging.filename().string().rfind("startup-", 0), 0u);
                 return std::optional<DiskImage>(withFolder(DiskImage(image.begin(), image.end()), "MOUSE"));
             };
         },
         "", "", true, 1, nullptr},
        {"write-protected C: with a floppy notice", "[ReadOnly]\nC=1\n[Drives]\nB=missing.img\n",
         [](StoreRig& rig) {
             // With C: mounted read-only there is no unmount and no second mount. The ini also
             // names an absent B: image, yet the expected notice holds the write-protect text
             // alone.
             rig.passes = [](DiskImageView, const fs::path&, const fs::path&) -> std::optional<DiskImage> {
                 ADD_FAILURE() << "a pass ran on a write-protected C:";
                 return std::nullopt;
             };
         },
         "",
         "C: is write protected. Mouse hardware is available, but install a serial DOS mouse driver on this disk to "
         "use "
         "it.",
         false, 0, "mount 0 w DOS.img|mount 128 r HardDisk.img|boot 128"},
        {"second pass fails after the first changed", nullptr,
         [](StoreRig& rig) {
             rig.passes = [](DiskImageView image, const fs::path&, const fs::path&) -> std::optional<DiskImage> {
                 // The changed copy is dropped on purpose: it plays an earlier pass whose work is
                 // lost when a later one throws.
                 withFolder(DiskImage(image.begin(), image.end()), "MOUSE");
                 throw std::runtime_error("AUTOEXEC.BAT could not be read.");
             };
         },
         "",
         "DOS startup or bundled software setup could not finish. C: was preserved. AUTOEXEC.BAT could not be read.",
         false, 0, "mount 0 w DOS.img|mount 128 w HardDisk.img|unmount 128|mount 128 w HardDisk.img|boot 128"},
        {"commit fails", nullptr,
         [](StoreRig& rig) {
             rig.passes = [](DiskImageView image, const fs::path&, const fs::path&) {
                 return std::optional<DiskImage>(withFolder(DiskImage(image.begin(), image.end()), "MOUSE"));
             };
             // The passes succeed here and the fault strikes when the new image is to replace the
             // old one, so the hash must stay the same and no backup may remain.
             rig.host.arm(HostCall::Replace, 1);
         },
         "",
         "DOS startup or bundled software setup could not finish. C: was preserved. The disk update could not be "
         "committed. C: is unchanged.",
         false, 0, nullptr},
        {"remount fails", nullptr, [](StoreRig& rig) { rig.backend.failAt["mount"] = 3; },
         "C: could not reopen after checking the mouse driver.", "", false, 0, nullptr},
    };
    for (const PrepCase& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        if (row.ini)
            rig.writeIni(row.ini);
        if (row.setUp)
            row.setUp(rig);
        const std::string before = fileHash(rig.data / "HardDisk.img");
        std::string fatal;
        // Caught here so that an expected failure is compared like any other column; in the other
        // rows an exception shows up as a mismatch with "".
        try {
            rig.open();
        } catch (const std::exception& error) {
            fatal = error.what();
        }
        EXPECT_EQ(fatal, row.fatal);
        EXPECT_EQ(fileHash(rig.data / "HardDisk.img") != before, row.changed);
        EXPECT_EQ(rig.filesIn("Backups").size(), row.backups);
        // The backup must hold the disk as it was before the start. The guard keeps [0] from being
        // read on an empty list.
        if (row.backups) {
            EXPECT_EQ(fileHash(rig.filesIn("Backups")[0]), before);
        }
        // After a failed open() the status and calls aren't compared; the disk and backup checks
        // above still apply.
        if (!fatal.empty())
            continue;
        EXPECT_EQ(narrow(rig.status.notice), row.notice);
        if (row.calls) {
            EXPECT_EQ(rig.takeCalls(), row.calls);
        }
        EXPECT_TRUE(rig.filesIn("Media").empty()) << "an update file was left behind";
    }
}

// The product's passes on the guest kit's C: with nothing left to do commit nothing.
TEST(StartupPreparation, GuestKitDiskSettles)
{
    OXB_REQUIRE_GUEST_KIT();
    StoreRig rig;
    fs::copy_file(testsupport::guestKitDir() / "dos" / "system20.img", rig.data / "HardDisk.img",
                  fs::copy_options::overwrite_existing);
    rig.passes = nullptr;  // the product's
    rig.assets = testsupport::guestKitDir();
    rig.open();
    EXPECT_EQ(rig.status.notice, L"");
    // The first start may or may not commit a change, so its count is recorded and not fixed; the
    // second start must add no backup to it.
    size_t firstBackups = rig.filesIn("Backups").size();
    const std::string settled = fileHash(rig.data / "HardDisk.img");
    // A second start of the same folder changes nothing more.
    rig.store.reset();
    // The first store is released before this, so the second start opens the folder from what is
    // on the disk.
    rig.open();
    EXPECT_EQ(fileHash(rig.data / "HardDisk.img"), settled);
    EXPECT_EQ(rig.filesIn("Backups").size(), firstBackups);
}

}  // namespace
