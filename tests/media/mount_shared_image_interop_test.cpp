// A floppy mounted from the image another drive holds, right after the guest wrote to
// that drive: the copy holds the write and is a clean FAT volume.
#ifndef _WIN32
#include "host/host_fs.h"
#include "session/backend/machine_backend.h"
#include "tests/media/fsck_faults.h"
#include "tests/media/media_store_fixture.h"
#include "tests/support/shell_command.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace mediatest;
using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// The built-in machine boots C:, whose boot code renames HELLO.TXT on A: to ZELLO.TXT
// through the disk controller and halts; then B: gets A:'s image, under its own name or
// a second one.
TEST(MountSharedImageInterop, TheCopyHoldsTheGuestsLastWrite)
{
    // The second round reaches the same file through a hard link, so comparing path texts would
    // not show that A: holds it.
    for (bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name of A:'s file" : "A:'s own file");
        StoreRig rig;
        const fs::path floppy = rig.data / "DOS.img";
        testsupport::writeFile(rig.temp / "HELLO.TXT", {'h', 'i'});
        const auto copyIn = runShell("MTOOLS_SKIP_CHECK=1 mcopy -i " + shellQuote(floppy.string()) + " " +
                                     shellQuote((rig.temp / "HELLO.TXT").string()) + " ::HELLO.TXT 2>&1");
        // Ends the test at once if the file is not on the floppy, since the boot code would have
        // nothing to rename.
        ASSERT_EQ(copyIn.status, 0) << copyIn.output;
        std::vector<uint8_t> hardDisk = smallHardDisk(1);
        // The boot code is aimed using the floppy's bytes, so this must follow the copy above; the
        // name is in the padded 8.3 form of a directory entry.
        ASSERT_TRUE(aimRenameBoot(hardDisk, testsupport::readFile(floppy), 0, "HELLO   TXT"));
        testsupport::writeFile(rig.data / "HardDisk.img", hardDisk);

        MachineBackend& backend = processMachineBackend();
        ASSERT_TRUE(backend.configure(8088, L""));
        ASSERT_TRUE(backend.start(testsupport::readFile(testsupport::testAsm("machine_test_rom")),
                                  std::vector<uint8_t>(16, 0xCB)));
        // Stops the machine on every way out, including a failed ASSERT. It is declared before the
        // store, so the store is destroyed first, while the back end is still running.
        struct Stop {
            MachineBackend& backend;
            ~Stop() { backend.stop(); }
        } stop{backend};
        MediaStoreServices services;
        services.backend = &backend;
        services.startupPasses = rig.passes;
        // Built by hand and not through rig.open(), because the guest has to run on the real back
        // end and not on the logging one.
        MediaStore store(hostWideText(rig.assets), hostWideText(rig.data), &rig.status, services);
        ASSERT_TRUE(rig.status.drives[0].mounted);

        std::vector<int16_t> samples(800);
        std::string screen;
        // Runs until the guest prints RENAMED, with 120 slices as the limit so that a hung guest
        // fails the test instead of blocking it.
        for (int frame = 0; frame < 120 && screen.find("RENAMED") == std::string::npos; ++frame) {
            backend.runSlice(samples.data(), 800);
            std::vector<char> text(4096, '\0');
            backend.copyTextScreen(text.data(), text.size());
            screen = text.data();
        }
        // Without this the mount might come before the guest's write, and the checks on the copy
        // would prove nothing.
        ASSERT_NE(screen.find("RENAMED"), std::string::npos) << screen;

        fs::path source = hostPathFromWide(rig.status.drives[0].imagePath);
        if (secondName) {
            fs::create_hard_link(source, rig.temp / "second.img");
            source = rig.temp / "second.img";
        }
        MediaRequest mount;
        mount.kind = MediaRequestKind::MountFloppy;
        // Drives count from zero, so 1 is B:.
        mount.drive = 1;
        mount.paths = {hostWideText(source)};
        const MediaResult result = store.handleRequest(mount);
        ASSERT_TRUE(result.ok) << narrow(result.message);

        // The path comes from B:'s record, so the tools examine the image that B: really holds and
        // not the source.
        const std::string copy = shellQuote(hostPathFromWide(rig.status.drives[1].imagePath).string());
        // With -n the check only reports and leaves the image unchanged for mdir.
        const auto fsck = runShell("fsck.fat -n " + copy + " 2>&1");
        EXPECT_EQ(fsckFaults(fsck.output), "") << fsck.output;
        // One file in one cluster: the two bytes of the text file fit in a single cluster.
        EXPECT_NE(fsck.output.find(" 1 files, 1/"), std::string::npos) << fsck.output;
        const auto listing = runShell("MTOOLS_SKIP_CHECK=1 mdir -b -i " + copy + " :: 2>&1");
        // The exact match also fails if HELLO.TXT is still listed beside the new name.
        EXPECT_EQ(listing.output, "::/ZELLO.TXT\n");
    }
}

}  // namespace
#endif
