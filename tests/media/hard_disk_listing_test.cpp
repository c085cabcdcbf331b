// C: listings served from the folder structure kept since the last validation, and
// every road by which C: can change dropping it.
#include "tests/media/media_store_fixture.h"

#include "diskfs/dos_items.h"
#include "host/host_fs.h"
#include "session/backend/machine_backend.h"
#include "tests/support/test_disk.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

MediaRequest make(MediaRequestKind kind, DriveNumber drive = kDriveC)
{
    MediaRequest request;
    request.kind = kind;
    request.drive = drive;
    return request;
}

std::vector<std::string> names(const MediaResult& result)
{
    std::vector<std::string> rows;
    for (const DosDirEntry& entry : result.entries)
        rows.push_back(entry.name);
    return rows;
}

bool lists(const MediaResult& result, const std::string& name)
{
    std::vector<std::string> rows = names(result);
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}

// Renames README.TXT on C:'s file behind the store's back, as a write the store was
// not told of would.
void renameReadmeOnDisk(const fs::path& image)
{
    // The whole file is rewritten under the same name with no call to the store or the backend, so
    // neither has a sign of it.
    std::vector<uint8_t> bytes = testsupport::readFile(image);
    testsupport::writeFile(image, modifyDosItem(bytes, DosItemOperation::Rename, "C:\\README.TXT", "CHANGED.TXT"));
}

struct ListingCase {
    const char* name;
    // An ASSERT that fails in here leaves only this function; the row's later checks still run.
    std::function<void(StoreRig&)> between;  // what happens after the first listing
    bool readAgain;                          // the next listing validates C:'s file again
};

// Each row lists C:, does one thing, renames README.TXT on the disk file unannounced and lists
// again. The old name in the second listing proves that it came from the kept structure, the new
// name that the file was read again. The recorded backend calls must agree with that.
TEST(HardDiskListing, KeptUntilCCanHaveChanged)
{
    // Builds a step that sends a plain request and ignores its result; rows that depend on success
    // assert it themselves.
    auto request = [](MediaRequestKind kind, DriveNumber drive = kDriveC) {
        return [kind, drive](StoreRig& rig) { rig.store->handleRequest(make(kind, drive)); };
    };
    // The rows with false leave C: alone, and the kept structure must survive them. The guest
    // write row only raises the backend's write counter, which must be enough to drop it. The
    // failed listing and the failed export drop it too, although neither changes C:.
    const ListingCase cases[] = {
        {"nothing", [](StoreRig&) {}, false},
        {"flush", request(MediaRequestKind::FlushDrives), false},
        {"clear recent", request(MediaRequestKind::ClearRecent), false},
        {"eject A:", request(MediaRequestKind::EjectFloppy, kDriveA), false},
        {"write protect A:",
         [](StoreRig& rig) {
             MediaRequest protect = make(MediaRequestKind::SetWriteProtection, kDriveA);
             protect.enabled = true;
             ASSERT_TRUE(rig.store->handleRequest(protect).ok);
         },
         false},
        {"guest write to C:", [](StoreRig& rig) { ++rig.backend.writeGeneration; }, true},
        {"write protect C:",
         [](StoreRig& rig) {
             MediaRequest protect = make(MediaRequestKind::SetWriteProtection);
             protect.enabled = true;
             ASSERT_TRUE(rig.store->handleRequest(protect).ok);
         },
         true},
        {"new folder",
         [](StoreRig& rig) {
             MediaRequest folder = make(MediaRequestKind::ModifyEntry);
             folder.dosName = "GAMES";
             ASSERT_TRUE(rig.store->handleRequest(folder).ok);
         },
         true},
        {"import",
         [](StoreRig& rig) {
             testsupport::writeFile(rig.temp / "ONE.TXT", {'1'});
             MediaRequest import = make(MediaRequestKind::ImportFiles);
             import.paths = {hostWideText(rig.temp / "ONE.TXT")};
             import.import.destination = "C:\\";
             ASSERT_TRUE(rig.store->handleRequest(import).ok);
         },
         true},
        {"change C:",
         [](StoreRig& rig) {
             // The replacement disk must hold README.TXT as well, since the rename below works on
             // whatever file C: uses by then.
             testsupport::writeFile(rig.temp / "disk.hdd", smallHardDisk(7));
             MediaRequest change = make(MediaRequestKind::ChangeHardDisk);
             change.paths = {hostWideText(rig.temp / "disk.hdd")};
             ASSERT_TRUE(rig.store->handleRequest(change).ok);
         },
         true},
        {"new C:", [](StoreRig& rig) { ASSERT_TRUE(rig.store->handleRequest(make(MediaRequestKind::NewHardDisk)).ok); },
         true},
        {"failed listing",
         [](StoreRig& rig) {
             MediaRequest missing = make(MediaRequestKind::ListFolder);
             missing.dosPath = "C:\\NOPE";
             ASSERT_FALSE(rig.store->handleRequest(missing).ok);
         },
         true},
        {"failed export",
         [](StoreRig& rig) {
             MediaRequest inside = make(MediaRequestKind::ExportFiles);
             inside.dosPath = "C:\\README.TXT";
             // A destination inside the data folder is what makes this export fail.
             inside.paths = {hostWideText(rig.data / "out")};
             ASSERT_FALSE(rig.store->handleRequest(inside).ok);
         },
         true},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        rig.open();
        // This listing validates C: and fills the structure that the second one may use.
        MediaResult first = rig.store->handleRequest(make(MediaRequestKind::ListFolder));
        ASSERT_TRUE(first.ok);
        ASSERT_TRUE(lists(first, "README.TXT"));
        c.between(rig);
        // Discards the calls recorded by opening, the first listing and the row's own step, so
        // that only those of the second listing are compared.
        rig.takeCalls();

        // Renaming after the row's step matters: a new name can then only have been read by the
        // second listing, not by the step before it.
        renameReadmeOnDisk(rig.hardDiskPath());
        MediaResult next = rig.store->handleRequest(make(MediaRequestKind::ListFolder));
        ASSERT_TRUE(next.ok) << narrow(next.message);
        // Write protecting C: changes how it is mounted again, so the expected call takes its mode
        // from the current status.
        std::string mode = rig.status.drives[2].readOnly ? " r " : " w ";
        std::string file = rig.hardDiskPath().filename().string();
        // Reading the file again shows as an unmount and a mount of C:, while an empty string
        // means that the backend was not called at all. Unique names are hidden on both sides
        // because they differ between runs.
        EXPECT_EQ(withUniqueNamesHidden(rig.takeCalls()),
                  c.readAgain ? withUniqueNamesHidden("unmount 128|mount 128" + mode + file) : "");
        EXPECT_EQ(lists(next, "CHANGED.TXT"), c.readAgain) << testing::PrintToString(names(next));
        EXPECT_EQ(lists(next, "README.TXT"), !c.readAgain);
    }
}

TEST(HardDiskListing, EveryFolderFromOneValidation)
{
    StoreRig rig;
    testdisk::TestDisk disk;
    uint32_t games = disk.addFolder(0, "GAMES");
    uint32_t deep = disk.addFolder(games, "DEEP");
    // At 32 bytes a directory entry, 300 files need 9,600 bytes, so a listing that stopped after
    // the first stretch of the folder would come out short.
    for (int i = 0; i < 300; ++i)  // a folder over several clusters
        disk.addFile(deep, "F" + std::to_string(i) + ".DAT", testdisk::pattern(100, static_cast<uint8_t>(i)));
    disk.addFile(0, "README.TXT", testdisk::pattern(3000, 1));
    testsupport::writeFile(rig.data / "HardDisk.img", disk.image);
    rig.open();
    rig.takeCalls();
    // The file path stands last on purpose. Listing it fails and drops the kept structure, so
    // anywhere earlier it would force a second validation and break the call count below. The
    // lower-case path with a trailing backslash must find the same folder as the one before it.
    for (const char* path : {"C:\\", "C:\\GAMES", "C:\\GAMES\\DEEP", "C:\\games\\deep\\", "C:\\README.TXT"}) {
        SCOPED_TRACE(path);
        MediaRequest request = make(MediaRequestKind::ListFolder);
        request.dosPath = path;
        MediaResult result = rig.store->handleRequest(request);
        std::string expectedMessage;
        std::vector<DosDirEntry> expected;
        try {
            // The expected rows and the expected error text both come from listing the same image
            // directly, so the kept structure must give the same answers as a fresh read.
            expected = listDosFolder(disk.image, path);
        } catch (const std::exception& error) {
            expectedMessage = error.what();
        }
        EXPECT_EQ(result.ok, expectedMessage.empty());
        EXPECT_EQ(narrow(result.message), expectedMessage);
        // Stops here on a different count, because the loop below indexes both lists.
        ASSERT_EQ(result.entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(result.entries[i].name, expected[i].name);
            EXPECT_EQ(result.entries[i].size, expected[i].size);
            EXPECT_EQ(result.entries[i].isFolder, expected[i].isFolder);
            EXPECT_EQ(result.entries[i].date, expected[i].date);
            EXPECT_EQ(result.entries[i].time, expected[i].time);
        }
        if (expectedMessage.empty()) {
            // The folder comes back exactly as it was asked for, including lower case and a
            // trailing backslash.
            EXPECT_EQ(result.dosFolder, path);
        }
    }
    // One validation served all five; the failure dropped what was kept.
    EXPECT_EQ(rig.takeCalls(), "unmount 128|mount 128 w HardDisk.img");
    // This listing has to validate again because the failed one before it dropped the structure.
    EXPECT_TRUE(rig.store->handleRequest(make(MediaRequestKind::ListFolder)).ok);
    EXPECT_EQ(rig.takeCalls(), "unmount 128|mount 128 w HardDisk.img");
}

// The built-in machine boots C:, whose boot code renames README.TXT in the root
// directory through the disk controller; the listing after it shows the new name.
TEST(HardDiskListing, GuestWriteOnTheBuiltInMachineIsSeen)
{
    StoreRig rig;
    std::vector<uint8_t> image = smallHardDisk(1);
    std::vector<uint8_t> boot = testsupport::readFile(testsupport::testAsm("hard_disk_rename_boot"));
    // In a master boot record the partition table starts at byte 446, so code of exactly this size
    // fills the space before it and leaves the table intact when copied in.
    ASSERT_EQ(boot.size(), 446u);
    // The root directory's first sector, from the partition and boot sector fields.
    auto word = [&](size_t at) { return static_cast<uint32_t>(image[at] | image[at + 1] << 8); };
    uint32_t start = word(454) | word(456) << 16;
    uint32_t boot_at = start * 512;
    // The root directory follows the reserved sectors (word at 14) and two FATs (length in the
    // word at 22). If the partition started at sector 63 with 1 reserved sector and FATs of 100
    // sectors, root would be 63 + 1 + 200 = 264.
    uint32_t root = start + word(boot_at + 14) + 2 * word(boot_at + 22);
    // Splits the sector number for 16 heads of 63 sectors, with sectors counted from 1. Sector 264
    // becomes cylinder 0, head 4, sector 13.
    uint32_t cylinder = root / (16 * 63);
    uint32_t head = root / 63 % 16;
    uint32_t sector = root % 63 + 1;
    const uint8_t* rootSector = image.data() + root * 512ull;
    const std::string readmeName = "README  TXT";
    const uint8_t* readme = std::search(rootSector, rootSector + 512, readmeName.begin(), readmeName.end());
    // Without a match the search returns the end of the sector, and the entry offset below would
    // be meaningless.
    ASSERT_NE(readme, rootSector + 512);
    uint32_t entry = static_cast<uint32_t>(readme - rootSector);
    std::copy(boot.begin(), boot.end(), image.begin());
    // Packs the position as the BIOS disk calls expect it in CX: the low eight cylinder bits on
    // top, then the two high ones, then six sector bits. Cylinder 300 and sector 5 give 0x2C00 |
    // 0x40 | 5 = 0x2C45.
    uint32_t cx = (cylinder & 0xFF) << 8 | (cylinder >> 8) << 6 | sector;
    // The parameters go into bytes 3 to 7, low byte first, and only after the boot code is copied,
    // which would otherwise overwrite them.
    image[3] = static_cast<uint8_t>(cx);
    image[4] = static_cast<uint8_t>(cx >> 8);
    image[5] = static_cast<uint8_t>(head);
    image[6] = static_cast<uint8_t>(entry);
    image[7] = static_cast<uint8_t>(entry >> 8);
    testsupport::writeFile(rig.data / "HardDisk.img", image);

    std::vector<uint8_t> rom = testsupport::readFile(testsupport::testAsm("machine_test_rom"));
    MachineBackend& backend = processMachineBackend();
    ASSERT_TRUE(backend.configure(ProcessorModel::Cpu8088, L""));
    ASSERT_TRUE(backend.start(rom, std::vector<uint8_t>(16, 0xCB)));
    // Stops the shared backend on every way out, including a failed ASSERT. It is declared before
    // the store, so the store is destroyed first, while the backend still runs.
    struct Stop {
        MachineBackend& backend;
        ~Stop() { backend.stop(); }
    } stop{backend};
    MediaStoreServices services;
    services.backend = &backend;
    services.startupPasses = rig.passes;
    MediaStore store(L"", hostWideText(rig.data), &rig.status, services);

    // Must come before the machine runs, so that a structure with the old name is already kept
    // when the guest writes.
    MediaResult before = store.handleRequest(make(MediaRequestKind::ListFolder));
    ASSERT_TRUE(before.ok) << narrow(before.message);
    EXPECT_TRUE(lists(before, "README.TXT"));

    std::vector<int16_t> samples(800);
    std::string screen;
    // Runs until the boot code reports on the screen, but at most 120 slices, so a machine that
    // never gets there fails the test instead of hanging it.
    for (int frame = 0; frame < 120 && screen.find("RENAMED") == std::string::npos; ++frame) {
        backend.runSlice(samples.data(), 800);
        std::vector<char> text(4096, '\0');
        backend.copyTextScreen(text.data(), text.size());
        screen = text.data();
    }
    ASSERT_NE(screen.find("RENAMED"), std::string::npos) << screen;

    // No request reached the store since the first listing, so the new name appears only if the
    // store notices the guest's write through the backend.
    MediaResult after = store.handleRequest(make(MediaRequestKind::ListFolder));
    ASSERT_TRUE(after.ok) << narrow(after.message);
    EXPECT_TRUE(lists(after, "ZEADME.TXT")) << testing::PrintToString(names(after));
    EXPECT_FALSE(lists(after, "README.TXT"));
}

}  // namespace
