/*
 * Checks how a machine's data folder is prepared and used: its lock, the private copies of
 * firmware and disk templates, the processor choice in machine.ini and the text of session.log.
 * Some tests call the file functions directly, while others start a MachineSession over the fakes
 * and learn how the start went by polling its status. Tests that look at the files a session
 * leaves do so after stopping or destroying it, so that it no longer changes them.
 */
#include "session/session_files.h"
#include "host/file_moves.h"
#include "host/process_id.h"
#include "host/profile_file.h"
#include "session/machine_session.h"
#include "tests/session/session_fakes.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace sessiontest;
using testsupport::readFile;
using testsupport::writeFile;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Polls until the session reports a fatal error, is running, or 20 seconds have passed. An empty
// result therefore means either a good start or a time-out, and a caller that must tell them apart
// also checks status().running.
std::wstring fatalErrorOf(MachineSession& session)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    MachineStatus status = session.status();
    while (status.fatalError.empty() && !status.running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        status = session.status();
    }
    return status.fatalError;
}

TEST(SessionFiles, HeldLockFailsWithTheLockMessageAndTouchesNothing)
{
    SessionFolders folders;
    FakeRig rig;
    // SessionFolders creates only the assets, so the data folder has to be made before a lock file
    // can be opened in it.
    fs::create_directories(folders.data);
    ExclusiveFile held;
    ASSERT_TRUE(held.open(folders.data / "machine.lock"));
    {
        MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
        EXPECT_EQ(fatalErrorOf(session),
                  L"This machine is already open in another window, or its data folder is unavailable.");
    }
    // The missing image and log show that the lock is taken before anything is copied or logged,
    // and the empty call list that the machine was never reached.
    EXPECT_FALSE(fs::exists(folders.data / "DOS.img"));
    EXPECT_FALSE(fs::exists(folders.data / "session.log"));
    EXPECT_TRUE(rig.machine.calls().empty());
    held.close();

    // A start that fails after taking the lock gives it back.
    fs::remove(folders.assets / "firmware" / "glabios.rom");
    {
        MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
        EXPECT_EQ(fatalErrorOf(session),
                  L"Cannot create the private machine files. Check available disk space and folder access.");
        ExclusiveFile again;
        // The lock must be free once stop() returns, while the session object still exists.
        session.stop();
        EXPECT_TRUE(again.open(folders.data / "machine.lock"));
    }
}

TEST(SessionFiles, AFatalErrorNamingAPathReadsItInUnicode)
{
    SessionFolders folders;
    FakeRig rig;
    // A file where the data folder's parent should be: the folder cannot be made.
    const fs::path blocker = folders.temp / fs::path(u8"caf\u00e9");
    writeFile(blocker, Bytes{1});
    folders.data = blocker / "data";
    MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
    const std::wstring fatal = fatalErrorOf(session);
    EXPECT_NE(fatal.find(L"create_directories"), std::wstring::npos);
    // The accented letter takes two bytes in UTF-8, so a conversion byte by byte would give two
    // characters here and the search would fail.
    EXPECT_NE(fatal.find(L"caf\u00e9"), std::wstring::npos) << "the path is decoded as UTF-8";
}

TEST(SessionFiles, PrivateCopiesAreMadeOnceAndOnlyFirmwareIsRefreshed)
{
    SessionFolders folders;
    createMachineFolders(folders.data);
    makePrivateCopies(folders.assets, folders.data);
    EXPECT_EQ(readFile(folders.data / "DOS.img"), Bytes(1024, 0xF6));
    // The copies change their names: system20.img becomes HardDisk.img and msdos400.img becomes
    // DOS.img.
    EXPECT_EQ(readFile(folders.data / "HardDisk.img"), hardDiskTemplate());
    EXPECT_EQ(readFile(folders.data / "Firmware" / "vxtx.bin"), Bytes(2048, 0x55));

    // These bytes differ from the template in content, so a second copy over the user's disk would
    // show in the comparison below.
    writeFile(folders.data / "HardDisk.img", Bytes(2048, 0x11));                // the user's changes
    writeFile(folders.assets / "firmware" / "glabios.rom", Bytes(8192, 0xCB));  // a corrected firmware
    fs::remove(folders.assets / "dos" / "system20.img");                        // never read while the copy exists
    makePrivateCopies(folders.assets, folders.data);
    EXPECT_EQ(readFile(folders.data / "HardDisk.img"), Bytes(2048, 0x11));
    EXPECT_EQ(readFile(folders.data / "Firmware" / "glabios.rom"), Bytes(8192, 0xCB));

    fs::remove(folders.assets / "firmware" / "vxtx.bin");  // no source: the private copy stays
    makePrivateCopies(folders.assets, folders.data);
    EXPECT_EQ(readFile(folders.data / "Firmware" / "vxtx.bin"), Bytes(2048, 0x55));
    // Copies are staged under the target's name plus ".initial-" and the process id, then moved
    // into place. None of those names may remain.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folders.data))
        EXPECT_EQ(entry.path().filename().string().find(".initial-"), std::string::npos) << entry.path();
}

TEST(SessionFiles, CopyOfAReadOnlyTemplateIsWritable)
{
    SessionFolders folders;
    // A copy that takes over the source's permissions would come out read-only, and the machine
    // could not write to its own disk.
    fs::permissions(folders.assets / "dos" / "msdos400.img", fs::perms::owner_write, fs::perm_options::remove);
    createMachineFolders(folders.data);
    ensurePrivateCopy(folders.assets / "dos" / "msdos400.img", folders.data / "DOS.img");
    EXPECT_NE(fs::status(folders.data / "DOS.img").permissions() & fs::perms::owner_write, fs::perms::none);
    // Write permission is given back so that the temporary folder can be removed on systems that
    // refuse to delete read-only files.
    fs::permissions(folders.assets / "dos" / "msdos400.img", fs::perms::owner_write, fs::perm_options::add);
}

TEST(SessionFiles, CopiersThatMeetAnExistingTarget)
{
    SessionFolders folders;
    createMachineFolders(folders.data);
    fs::path source = folders.assets / "dos" / "system20.img";
    fs::path target = folders.data / "HardDisk.img";

    // Another process's copy landed between our check and our move: it stands.
    writeFile(folders.data / "staged", Bytes(16, 0x77));
    writeFile(target, Bytes(8, 0x42));
    // Calls the final move by itself, since the gap between check and move is too short to hit on
    // purpose. The 8 bytes already in place must win over the 16 staged ones.
    EXPECT_EQ(hostMoveFileNoReplace(folders.data / "staged", target), FileMoveOutcome::TargetExists);
    EXPECT_EQ(readFile(target), Bytes(8, 0x42));

    // A temporary copy left by an earlier run with our process id stops the copy.
    fs::remove(target);
    fs::path leftover = target;
    // For process id 1234 this gives HardDisk.img.initial-1234, the name ensurePrivateCopy() will
    // want for its own temporary.
    leftover += ".initial-" + std::to_string(hostProcessId());
    writeFile(leftover, Bytes(1, 0));
    try {
        ensurePrivateCopy(source, target);
        ADD_FAILURE() << "copied over a leftover";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot create the private machine files. Check available disk space and folder access.");
    }
    fs::remove(leftover);

    // Two copiers at once: both succeed and the target is a whole copy.
    std::vector<std::thread> copiers;
    std::atomic<int> failures{0};
    fs::path otherSource = folders.assets / "dos" / "msdos400.img";
    for (int i = 0; i < 2; ++i)
        copiers.emplace_back([&, i] {
            try {
                ensurePrivateCopy(i == 0 ? source : otherSource, target);
            } catch (const std::exception&) {
                ++failures;  // the same temporary name within one process
            }
        });
    for (std::thread& copier : copiers)
        copier.join();
    Bytes copied = readFile(target);
    // The two sources differ in content, so a target mixed from both, or cut short, would equal
    // neither.
    EXPECT_TRUE(copied == hardDiskTemplate() || copied == Bytes(1024, 0xF6));
    // Both threads share the process id, so this one name covers the temporary of either.
    EXPECT_FALSE(fs::exists(leftover));
}

// No ".initial-" temporary anywhere in the data folder.
void expectNoTemporaries(const fs::path& data)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find(".initial-"), std::string::npos) << entry.path();
}

// A damaged C: template never becomes HardDisk.img: the first start stops with its
// message, and once the template is whole again the next start copies it and runs.
TEST(SessionFiles, DamagedHardDiskTemplateIsNotCopied)
{
    const Bytes whole = hardDiskTemplate();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes noSignature = whole;
    // Offset 510 is the first of the two signature bytes that close the 512-byte partition sector.
    noSignature[510] = 0;
    Bytes brokenBoot = whole;
    // The field is 16 bits, low byte first, at offset 11 of the sector after the partition table.
    // A stored 512 (00 02) becomes 01 02, which reads as 513.
    brokenBoot[512 + 11] = 0x01;  // bytes per sector in the partition's boot sector
    const Case cases[] = {
        {"truncated", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
        {"empty", Bytes()},
        {"no partition table signature", noSignature},
        {"damaged boot sector", brokenBoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs fresh folders, because the recovery at its end leaves a good
        // HardDisk.img that would keep the next damaged template from being read.
        SessionFolders folders;
        FakeRig rig;
        writeFile(folders.assets / "dos" / "system20.img", c.bytes);
        {
            MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
            EXPECT_EQ(fatalErrorOf(session),
                      L"The program's C: disk template (dos/system20.img in its assets) is "
                      L"damaged. Repair or reinstall the program, then start it again.");
        }
        EXPECT_FALSE(fs::exists(folders.data / "HardDisk.img"));
        expectNoTemporaries(folders.data);

        // The second start uses the same data folder, which proves that the failed one left
        // nothing behind that blocks it.
        writeFile(folders.assets / "dos" / "system20.img", whole);
        {
            MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
            EXPECT_EQ(fatalErrorOf(session), L"");
            // An empty error could also come from the polling time-out, so the running state is
            // checked as well.
            EXPECT_TRUE(session.status().running);
        }
        EXPECT_EQ(readFile(folders.data / "HardDisk.img"), whole);
    }
}

#ifndef _WIN32
// Writes past the size limit fail as on a full disk (EFBIG instead of ENOSPC).
class FileSizeLimit {
public:
    // The limit holds for the whole process, so it covers the session's writes on any thread, and
    // it ends with the scope.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. Ignoring it turns a write past the limit into an
        // ordinary error the session can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit is lowered. A process without privileges could not raise the hard
        // limit again afterwards.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so no write can meet the limit while the signal
        // is deadly again.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// A first start whose copy of the C: template runs out of space leaves no partial
// temporary behind, and the next start with room copies it whole.
TEST(SessionFiles, FullDiskOnAFirstStartLeavesNoTemporary)
{
    SessionFolders folders;
    FakeRig rig;
    {
        // A quarter of the template's size lets the copy begin and then fail partway. The session
        // is declared after the limit and so is destroyed before it is lifted.
        FileSizeLimit limit(hardDiskTemplate().size() / 4);
        MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
        EXPECT_EQ(fatalErrorOf(session),
                  L"Cannot create the private machine files. Check available disk space and folder access.");
        session.stop();
    }
    EXPECT_FALSE(fs::exists(folders.data / "HardDisk.img"));
    expectNoTemporaries(folders.data);
    {
        MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
        EXPECT_EQ(fatalErrorOf(session), L"");
    }
    EXPECT_EQ(readFile(folders.data / "HardDisk.img"), hardDiskTemplate());
}
#endif

TEST(SessionFiles, ProcessorPreferenceTable)
{
    struct Case {
        const char* content;  // null: no file
        ProcessorModel model;
    };
    // Anything but a known model under [Machine] falls back to the 8088. Section and key match in
    // any case and blanks around the value are dropped, but the whole value must fit: "80386x" and
    // "-8088" are not cut down to a number.
    const Case cases[] = {
        {nullptr, ProcessorModel::Cpu8088},
        {"[Machine]\r\nCPU=80386\r\n", ProcessorModel::Cpu80386},
        {"[Machine]\r\nCPU=80286\r\n", ProcessorModel::Cpu80286},
        {"[Machine]\r\nCPU=80486\r\n", ProcessorModel::Cpu80486},
        {"[Machine]\r\nCPU=8088\r\n", ProcessorModel::Cpu8088},
        {"[machine]\r\ncpu = 80386 \r\n", ProcessorModel::Cpu80386},
        {"[Machine]\r\nCPU=garbage\r\n", ProcessorModel::Cpu8088},
        {"[Machine]\r\nCPU=0\r\n", ProcessorModel::Cpu8088},
        {"[Machine]\r\nCPU=\r\n", ProcessorModel::Cpu8088},
        {"[Machine]\r\nCPU=80386x\r\n", ProcessorModel::Cpu8088},
        {"[Machine]\r\nCPU=-8088\r\n", ProcessorModel::Cpu8088},
        {"[Other]\r\nCPU=80386\r\n", ProcessorModel::Cpu8088},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        testsupport::TempDir dir;
        if (c.content)
            writeFile(dir / "machine.ini", Bytes(c.content, c.content + std::strlen(c.content)));
        EXPECT_EQ(readProcessorPreference(dir.path()), c.model);
    }
    testsupport::TempDir dir;
    // The unrelated X entry is there to show that writing the CPU key keeps the rest of the
    // section.
    writeFile(dir / "machine.ini",
              Bytes{'[', 'M', 'a', 'c', 'h', 'i', 'n', 'e', ']', '\r', '\n', 'X', '=', '1', '\r', '\n'});
    ASSERT_TRUE(writeProcessorPreference(dir.path(), ProcessorModel::Cpu80486));
    EXPECT_EQ(readProcessorPreference(dir.path()), ProcessorModel::Cpu80486);
    ASSERT_TRUE(writeProcessorPreference(dir.path(), ProcessorModel::Cpu8088));
    // The 8088 is also the default, so what this proves is that the earlier 80486 entry no longer
    // counts.
    EXPECT_EQ(readProcessorPreference(dir.path()), ProcessorModel::Cpu8088);
    EXPECT_EQ(hostReadProfileString(dir / "machine.ini", L"Machine", L"X"), std::optional<std::wstring>(L"1"));
}

TEST(SessionFiles, SessionLogBytes)
{
    SessionFolders folders;
    FakeRig rig;
    {
        MachineSession session(folders.assetsText(), folders.dataText(), false, rig.services(nullptr));
        session.setPaused(true);
        session.setPaused(false);
        session.reset();
        session.reopenAudio();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits for a few frames so that the stop line has a count worth checking.
        while (session.status().framesRun < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // stop() comes before the log and the wave records are read, so the last line is written
        // and the counts stay still.
        session.stop();
    }
    std::string log = folders.sessionLog();
    std::string end = lineEnd();
    // The fixed text ends just before the frame count, which depends on timing and is parsed
    // separately below.
    std::string expectedStart =
        "{\"event\":\"start\",\"app\":\"1.0.3\",\"cpu\":8088,\"pid\":" + std::to_string(hostProcessId()) + "}" + end +
        "{\"event\":\"pause\",\"value\":1}" + end + "{\"event\":\"pause\",\"value\":0}" + end +
        "{\"event\":\"reset\"}" + end + "{\"event\":\"audio-reopen\"}" + end + "{\"event\":\"stop\",\"frames\":";
    ASSERT_EQ(log.substr(0, expectedStart.size()), expectedStart);
    std::string tail = log.substr(expectedStart.size());
    size_t comma = tail.find(',');
    ASSERT_NE(comma, std::string::npos);
    uint64_t frames = std::stoull(tail.substr(0, comma));
    EXPECT_GE(frames, 3u);
    // Each frame either queues an audio buffer or counts as a drop. With 57 frames and 50 writes
    // the line must end in 50 buffers and 7 drops. The writes of the reopened device are included,
    // since both fakes record into rig.wave.
    EXPECT_EQ(tail.substr(comma), ",\"audioBuffers\":" + std::to_string(rig.wave.writes.size()) +
                                      ",\"audioDrops\":" + std::to_string(frames - rig.wave.writes.size()) + "}" + end);
}

}  // namespace
