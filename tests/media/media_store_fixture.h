// A media store on a temporary data folder, with a back end that logs its calls and
// a host seam whose single calls the test makes fail.
#pragma once

#include "media/media_host.h"
#include "media/media_store.h"
#include "session/backend/media_backend.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mediatest {

// A mount of a missing file fails, as the machine's would.
// Logs "mount 128 w NAME", "unmount 128", "flush 0", "reset", "boot 128" (NAME: the
// file name). failAt[op] = n fails the n-th call of that op ("mount", "unmount",
// "flush", "reset"); failFrom[op] = n fails that call and every later one. The test
// moves writeGeneration for a guest write to C:; mounting and releasing C: move it too.
class LoggingBackend final : public MediaBackend {
public:
    std::vector<std::string> calls;
    std::map<std::string, int> failAt;
    std::map<std::string, int> failFrom;
    std::array<std::wstring, 3> mounted;  // A:, B:, C: as the machine holds them
    uint64_t writeGeneration = 0;

    bool mountDrive(const std::wstring& path, DriveNumber drive, bool writable) override;
    bool unmountDrive(DriveNumber drive) override;
    bool flushDrive(DriveNumber drive) override;
    bool reset() override;
    void setBootDrive(DriveNumber drive) override;
    // Arms failAt / failFrom counted from the calls made so far.
    void failNext(const std::string& op, int n) { failAt[op] = counts_[op] + n; }
    void failFromNext(const std::string& op, int n) { failFrom[op] = counts_[op] + n; }
    bool driveDirty(DriveNumber) override { return false; }
    uint64_t driveOperationCount(DriveNumber) override { return 0; }
    uint64_t hardDiskWriteGeneration() override { return writeGeneration; }

private:
    bool succeeds(const std::string& op);
    std::map<std::string, int> counts_;
};

enum class HostCall {
    Replace,
    Move,
    Copy,
    FlushAt,
    Create,
    Write,
    Flush,
    Close,
    Delete,
    ReadFile,
};

enum class HostFault {
    Fail,             // the call fails and does nothing
    ShortWrite,       // Write: half the bytes reach the file, reported as success
    DiskFull,         // Write: half the bytes reach the file, then failure
    ReplaceOldMoved,  // Replace: the old content moves to the backup name, then failure
    ReplaceStuck,     // Replace: as ReplaceOldMoved, and every later Move fails too
};

// Passes every call to the platform's seam unless a fault is armed for it.
class FaultyHost final : public MediaHost {
public:
    explicit FaultyHost(MediaHost& inner) : inner_(inner) {}
    // The n-th call of the kind (counted from now) gets the fault.
    void arm(HostCall call, int n, HostFault fault = HostFault::Fail);
    int count(HostCall call) const;
    uint64_t tick = 0;  // 0: the inner tick count

    bool replaceFile(const std::filesystem::path& target, const std::filesystem::path& replacement,
                     const std::filesystem::path& backup) override;
    bool moveFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool copyFileNew(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool flushFileAt(const std::filesystem::path& path) override;
    Handle createNewFile(const std::filesystem::path& path) override;
    bool writeFile(Handle file, const uint8_t* data, size_t length, size_t& written) override;
    bool flushFile(Handle file) override;
    bool closeFile(Handle file) override;
    bool deleteFile(const std::filesystem::path& path) override;
    bool setNormalAttributes(const std::filesystem::path& path) override { return inner_.setNormalAttributes(path); }
    std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& path) override;
    std::wstring readProfileString(const std::filesystem::path& iniPath, const std::wstring& section,
                                   const std::wstring& key, const std::wstring& fallback) override
    {
        return inner_.readProfileString(iniPath, section, key, fallback);
    }
    uint64_t tickCount() override { return tick ? tick : inner_.tickCount(); }
    uint32_t processId() override { return inner_.processId(); }

private:
    // The fault for this call, if one is armed.
    std::optional<HostFault> fault(HostCall call);
    MediaHost& inner_;
    std::map<HostCall, int> counts_;
    std::map<HostCall, std::pair<int, HostFault>> armed_;
    bool stuck_ = false;
};

// A small valid FAT16 C: image with one file, and a floppy image.
std::vector<uint8_t> smallHardDisk(uint8_t seed = 1);
std::vector<uint8_t> smallFloppy();

// A quick content fingerprint (size and FNV-1a) for comparing whole images.
std::string contentHash(const std::vector<uint8_t>& bytes);
std::string fileHash(const std::filesystem::path& path);  // "" when missing

// A data folder with "DOS.img" (floppy) and "HardDisk.img" (C:), an assets folder
// with "dos/system20.img", and a store made on demand.
class StoreRig {
public:
    StoreRig();
    testsupport::TempDir temp;
    std::filesystem::path data;
    std::filesystem::path assets;
    MachineStatus status;
    LoggingBackend backend;
    FaultyHost host{platformMediaHost()};
    StartupPassRunner passes;  // default: nothing to change
    ZipHelperOptions zip;      // default: no helper program starts
    std::unique_ptr<MediaStore> store;

    // media.ini from UTF-8 text (written as the profile functions would, UTF-16 LE).
    void writeIni(const std::string& text);
    std::string iniText();                       // media.ini decoded to UTF-8, lines joined by '\n'
    MediaStore& open();                          // throws what the constructor throws
    std::filesystem::path hardDiskPath() const;  // C:'s file as the store holds it
    std::vector<std::filesystem::path> filesIn(const std::string& folder) const;
    // The back end's calls since the last look, unique names shown as PREFIX-N.img.
    std::string takeCalls();
};

std::string withUniqueNamesHidden(const std::string& text);
std::string narrow(const std::wstring& text);
std::wstring wide(const std::string& text);

}  // namespace mediatest
