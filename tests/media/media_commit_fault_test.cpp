/*
 * Carries out each kind of change to C: once for every step that can fail, and checks what is left
 * on disk. runFaultMatrix takes one Change and, for each Fault, builds a new rig, arms the fault
 * and sends the request, or lets opening the store do the commit. The checks are rules rather than
 * outcomes per fault: C: holds a whole image, replaced content has a backup, messages tell the
 * truth about both, and media.ini survives. The tests at the end each run one change.
 */
#include "tests/media/media_store_fixture.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"
#include "host/settings_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// One change of C: carried out on a rig: a request, or the start-up preparation.
struct Change {
    const char* name;
    std::function<MediaRequest(StoreRig&)> request;  // null: the start-up commit
};

// One step made to fail.
struct Fault {
    const char* name;
    // mountOffset is the number of mounts to let pass before counting: 0 when arming after the
    // store has opened, 2 when arming before it opens. "first remount" then fails the first or the
    // third mount.
    std::function<void(StoreRig&, int mountOffset)> arm;
};

MediaRequest modify(DosItemOperation operation, const char* path, const char* name)
{
    MediaRequest request;
    request.kind = MediaRequestKind::ModifyEntry;
    request.dosOperation = operation;
    request.dosPath = path;
    request.dosName = name;
    return request;
}

bool validates(const fs::path& path)
{
    // The validation reports a bad image by throwing, which is turned into a plain answer here.
    try {
        validateHardDiskImage(testsupport::readFile(path));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool backupHolds(const StoreRig& rig, const std::string& hash)
{
    // Compares content instead of names, so any backup that holds the old image will do.
    for (const fs::path& file : rig.filesIn("Backups")) {
        if (fileHash(file) == hash)
            return true;
    }
    return false;
}

// What a sentence says of C:'s old content holds on disk: a backup that it names or
// promises holds it, and C: that it calls unchanged still holds it.
void expectTruthful(const std::string& text, const StoreRig& rig, const fs::path& oldPath, const std::string& oldHash)
{
    if (text.empty())
        return;
    // These phrases follow the store's wording. A message that contains none of them is not
    // checked, so they have to change along with it.
    for (const char* promise :
         {"Your backup is in Backups", "a backup was saved", "A backup of C: was saved", "restore its backup"}) {
        if (text.find(promise) != std::string::npos) {
            EXPECT_TRUE(backupHolds(rig, oldHash)) << "no backup holds C:'s old content: " << text;
        }
    }
    for (const char* claim : {"C: is unchanged", "image is unchanged", "No changes were made"}) {
        if (text.find(claim) != std::string::npos) {
            EXPECT_EQ(fileHash(oldPath), oldHash) << "C: changed: " << text;
        }
    }
    const std::string inBackups = "is in Backups as ";
    if (size_t at = text.find(inBackups); at != std::string::npos) {
        size_t begin = at + inBackups.size();
        // Cuts out the file name up to and including ".img". If the name begins at 40 and ".img"
        // is found at 43, the length is 43 + 4 - 40 = 7, as for "C-1.img".
        std::string name = text.substr(begin, text.find(".img", begin) + 4 - begin);
        EXPECT_EQ(fileHash(rig.data / "Backups" / name), oldHash) << text;
    }
}

// The tests below pick their change by position, so new rows belong at the end, or the indexes
// must move too.
const Change kChanges[] = {
    {"import",
     [](StoreRig& rig) {
         MediaRequest request;
         request.kind = MediaRequestKind::ImportFiles;
         request.paths = {hostWideText(rig.temp / "in")};
         return request;
     }},
    {"new folder", [](StoreRig&) { return modify(DosItemOperation::NewFolder, "C:\\", "GAMES"); }},
    {"rename", [](StoreRig&) { return modify(DosItemOperation::Rename, "C:\\README.TXT", "READ.ME"); }},
    {"delete", [](StoreRig&) { return modify(DosItemOperation::Delete, "C:\\README.TXT", ""); }},
    {"switch",
     [](StoreRig& rig) {
         MediaRequest request;
         request.kind = MediaRequestKind::ChangeHardDisk;
         request.paths = {hostWideText(rig.temp / "disk.hdd")};
         return request;
     }},
    {"new hard disk",
     [](StoreRig&) {
         MediaRequest request;
         request.kind = MediaRequestKind::NewHardDisk;
         return request;
     }},
    {"start-up commit", nullptr},
};

void runFaultMatrix(const Change& change)
{
    using H = HostCall;
    using F = HostFault;
    // The numbers count calls of that kind from the moment of arming. Only "none" has an outcome
    // of its own; for the others the same rules apply whether or not the change reaches the armed
    // call.
    const Fault faults[] = {
        {"none", [](StoreRig&, int) {}},
        {"unmount", [](StoreRig& rig, int) { rig.backend.failNext("unmount", 1); }},
        {"flush before switch", [](StoreRig& rig, int) { rig.backend.failNext("flush", 1); }},
        {"switch backup copy", [](StoreRig& rig, int) { rig.host.arm(H::Copy, 1); }},
        {"image copy", [](StoreRig& rig, int) { rig.host.arm(H::Copy, 2); }},
        {"image copy flush", [](StoreRig& rig, int) { rig.host.arm(H::FlushAt, 1); }},
        {"update create", [](StoreRig& rig, int) { rig.host.arm(H::Create, 1); }},
        {"update write", [](StoreRig& rig, int) { rig.host.arm(H::Write, 1); }},
        {"update short write", [](StoreRig& rig, int) { rig.host.arm(H::Write, 1, F::ShortWrite); }},
        {"update disk full", [](StoreRig& rig, int) { rig.host.arm(H::Write, 1, F::DiskFull); }},
        {"update flush", [](StoreRig& rig, int) { rig.host.arm(H::Flush, 1); }},
        {"update close", [](StoreRig& rig, int) { rig.host.arm(H::Close, 1); }},
        {"replace", [](StoreRig& rig, int) { rig.host.arm(H::Replace, 1); }},
        {"replace after moving the old content",
         [](StoreRig& rig, int) { rig.host.arm(H::Replace, 1, F::ReplaceOldMoved); }},
        {"replace stuck half-way", [](StoreRig& rig, int) { rig.host.arm(H::Replace, 1, F::ReplaceStuck); }},
        {"first remount", [](StoreRig& rig, int offset) { rig.backend.failNext("mount", 1 + offset); }},
        {"second remount", [](StoreRig& rig, int offset) { rig.backend.failNext("mount", 2 + offset); }},
        {"every remount", [](StoreRig& rig, int offset) { rig.backend.failFromNext("mount", 1 + offset); }},
        {"reset", [](StoreRig& rig, int) { rig.backend.failNext("reset", 1); }},
        {"settings write", [](StoreRig& rig, int) { rig.host.arm(H::Move, 1); }},
        {"settings second write", [](StoreRig& rig, int) { rig.host.arm(H::Move, 2); }},
        {"settings read-back", [](StoreRig& rig, int) { rig.host.arm(H::ReadFile, 2); }},
    };
    const std::string iniBefore = "[Preferences]\nRestoreRemovable=1\n[Names]\nC=My disk\n";
    {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(change.name) + " / " + fault.name);
            StoreRig rig;
            fs::create_directories(rig.temp / "in");
            testsupport::writeFile(rig.temp / "in" / "ONE.TXT", {'1'});
            testsupport::writeFile(rig.temp / "disk.hdd", smallHardDisk(7));
            rig.writeIni(iniBefore);
            const fs::path oldPath = rig.data / "HardDisk.img";
            // Taken before the store opens, because the start-up commit already changes C: while
            // opening.
            const std::string oldHash = fileHash(oldPath);
            if (!change.request) {
                // Stands in for the start-up preparation and returns an image with one folder
                // more, so that opening the store has something to commit. It must be set before
                // open().
                rig.passes = [](DiskImageView image, const fs::path&, const fs::path&) {
                    return std::optional<DiskImage>(modifyDosItem(DiskImage(image.begin(), image.end()),
                                                                  DosItemOperation::NewFolder, "C:\\", "OXB"));
                };
                // Armed before opening, since the commit happens in there.
                fault.arm(rig, 2);
            }

            // Holds the text of an exception from opening or from the request; empty means that
            // the store is still in use.
            std::string fatal;
            MediaResult result;
            try {
                rig.open();
                if (change.request) {
                    rig.takeCalls();
                    MediaRequest request = change.request(rig);
                    // Armed only now, so that the calls made while opening do not use up the
                    // count.
                    fault.arm(rig, 0);
                    result = rig.store->handleRequest(request);
                }
            } catch (const std::exception& error) {
                fatal = error.what();
            }

            // C:'s file: the saved one when the store holds none.
            fs::path hardDisk = rig.status.drives[2].imagePath.empty() ? oldPath : rig.hardDiskPath();
            // Changing to another disk or making a new one gives C: a different file, and the old
            // one must then stay as it was.
            const bool switched = hardDisk != oldPath;
            const std::string hash = fileHash(hardDisk);
            // When C: could not be opened again, less is asked: the old content must survive in
            // C:'s present file, in a backup or under the old name.
            if (fatal.find("C: cannot reopen") != std::string::npos ||
                fatal.find("could not reopen") != std::string::npos) {
                // The old content survives somewhere whole.
                EXPECT_TRUE(hash == oldHash || backupHolds(rig, oldHash) || fileHash(oldPath) == oldHash) << fatal;
            } else {
                // A failure here leaves the whole function, so the remaining faults of this change
                // are not run.
                ASSERT_FALSE(hash.empty()) << "C:'s file is gone; " << fatal << narrow(result.message);
                EXPECT_TRUE(validates(hardDisk));
                // A different hash after a switch only means a different file. Nothing was
                // overwritten, so no backup is demanded.
                const bool contentChanged = hash != oldHash && !switched;
                if (contentChanged) {
                    EXPECT_TRUE(backupHolds(rig, oldHash)) << "new content without a backup of the old";
                }
                if (switched) {
                    EXPECT_EQ(fileHash(oldPath), oldHash);
                }
                if (fatal.empty()) {
                    EXPECT_EQ(rig.backend.mounted[2], hostWideText(hardDisk)) << "C: not mounted";
                    if (change.request) {
                        // The restart must be reported exactly when C: has new content or a new
                        // file; a request that failed and left C: alone must report none.
                        EXPECT_EQ(result.restarted, (contentChanged || switched) ? 1 : 0) << narrow(result.message);
                    }
                }
            }
            // The exception, the request's message and the status notice are each held to what is
            // on disk.
            expectTruthful(fatal, rig, oldPath, oldHash);
            expectTruthful(narrow(result.message), rig, oldPath, oldHash);
            expectTruthful(narrow(rig.status.notice), rig, oldPath, oldHash);
            // With no fault the change must really take place; otherwise the matrix could pass
            // without anything having been altered. The start-up commit has no request, so its
            // result is not consulted.
            if (fatal.empty() && std::string(fault.name) == "none") {
                EXPECT_TRUE(result.ok || !change.request) << narrow(result.message);
                EXPECT_NE(hash, oldHash);
            }
            // media.ini is whole: it still holds what it held, in the profile format.
            std::vector<uint8_t> ini = testsupport::readFile(rig.data / "media.ini");
            ASSERT_GE(ini.size(), 2u);
            // 0xFF is the first byte of the UTF-16 little-endian byte order mark. The size check
            // above makes this access valid.
            EXPECT_EQ(ini[0], 0xFF);
            SettingsText settings = SettingsText::fromBytes(ini);
            EXPECT_EQ(settings.value(L"Preferences", L"RestoreRemovable").value_or(L"?"), L"1");
            // The name belongs to the old disk, so it is expected to remain only while C: still
            // uses that file.
            if (!switched) {
                EXPECT_EQ(settings.value(L"Names", L"C").value_or(L"?"), L"My disk");
            }
            // No update file outlives a failed commit while C:'s name holds a whole image.
            if (!hash.empty())
                for (const fs::path& file : rig.filesIn("Media")) {
                    EXPECT_EQ(file.filename().string().rfind("update-", 0), std::string::npos) << file;
                }
        }
    }
}

TEST(MediaCommitFaults, Import)
{
    runFaultMatrix(kChanges[0]);
}
TEST(MediaCommitFaults, NewFolder)
{
    runFaultMatrix(kChanges[1]);
}
TEST(MediaCommitFaults, Rename)
{
    runFaultMatrix(kChanges[2]);
}
TEST(MediaCommitFaults, Delete)
{
    runFaultMatrix(kChanges[3]);
}
TEST(MediaCommitFaults, SwitchHardDisk)
{
    runFaultMatrix(kChanges[4]);
}
TEST(MediaCommitFaults, NewHardDisk)
{
    runFaultMatrix(kChanges[5]);
}
TEST(MediaCommitFaults, StartupCommit)
{
    // The last row has no request, which makes the matrix arm its faults before opening the store.
    runFaultMatrix(kChanges[6]);
}

}  // namespace
