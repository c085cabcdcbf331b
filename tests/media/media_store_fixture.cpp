#include "tests/media/media_store_fixture.h"

#include "host/host_fs.h"
#include "host/settings_text.h"
#include "host/utf8.h"
#include "media/blank_floppy.h"
#include "tests/support/test_disk.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace mediatest {

std::string narrow(const std::wstring& text)
{
    return util_utf8_from_wide(text);
}

std::wstring wide(const std::string& text)
{
    return util_wide_from_utf8(text);
}

// Counts start at 1 per operation and include failed calls. failAt fails that one call, failFrom
// that call and those after it: with failAt 4, calls 1 to 3 and 5 succeed.
bool LoggingBackend::succeeds(const std::string& op)
{
    int n = ++counts_[op];
    auto at = failAt.find(op);
    auto from = failFrom.find(op);
    return !(at != failAt.end() && at->second == n) && !(from != failFrom.end() && n >= from->second);
}

bool LoggingBackend::mountDrive(const std::wstring& path, DriveNumber drive, bool writable)
{
    calls.push_back("mount " + std::to_string(drive.bios()) + (writable ? " w " : " r ") +
                    hostPathFromWide(path).filename().string());
    mounted[drive.slot()].clear();  // the old medium is released first
    // Rises before the outcome is known, so a failed mount of C: counts too.
    if (drive == kDriveC)
        ++writeGeneration;
    std::error_code error;
    // The slot is already empty here, so a failed mount leaves the drive without a medium.
    // succeeds() stands first so that a missing file still uses up a count.
    if (!succeeds("mount") || !fs::is_regular_file(hostPathFromWide(path), error))
        return false;
    mounted[drive.slot()] = path;
    return true;
}

bool LoggingBackend::unmountDrive(DriveNumber drive)
{
    calls.push_back("unmount " + std::to_string(drive.bios()));
    if (drive == kDriveC)
        ++writeGeneration;
    // Unlike a failed mount, a failed unmount leaves the medium in the slot.
    if (!succeeds("unmount"))
        return false;
    mounted[drive.slot()].clear();
    return true;
}

bool LoggingBackend::flushDrive(DriveNumber drive)
{
    calls.push_back("flush " + std::to_string(drive.bios()));
    return succeeds("flush");
}

bool LoggingBackend::reset()
{
    calls.push_back("reset");
    return succeeds("reset");
}

void LoggingBackend::setBootDrive(DriveNumber drive)
{
    calls.push_back("boot " + std::to_string(drive.bios()));
}

void FaultyHost::arm(HostCall call, int n, HostFault fault)
{
    // n is relative to now: after 3 calls, n = 2 picks the fifth. Arming the same call again
    // replaces the earlier fault.
    armed_[call] = {counts_[call] + n, fault};
}

int FaultyHost::count(HostCall call) const
{
    auto it = counts_.find(call);
    return it == counts_.end() ? 0 : it->second;
}

std::optional<HostFault> FaultyHost::fault(HostCall call)
{
    // Unarmed calls are counted too, as arm() builds on this number. An armed fault fires once,
    // because the count then moves past it.
    int n = ++counts_[call];
    auto it = armed_.find(call);
    if (it == armed_.end() || it->second.first != n)
        return std::nullopt;
    return it->second.second;
}

bool FaultyHost::replaceFile(const fs::path& target, const fs::path& replacement, const fs::path& backup)
{
    std::optional<HostFault> injected = fault(HostCall::Replace);
    if (!injected)
        return inner_.replaceFile(target, replacement, backup);
    // Imitates a replace that stops halfway: the target has moved to the backup name and nothing
    // has taken its place.
    if (*injected == HostFault::ReplaceOldMoved || *injected == HostFault::ReplaceStuck) {
        fs::rename(target, backup);
        // Once set, later moves fail as well, so the old file cannot be moved back.
        stuck_ = *injected == HostFault::ReplaceStuck;
    }
    return false;
}

bool FaultyHost::moveFileReplacing(const fs::path& from, const fs::path& to)
{
    // fault() comes first, so moves are counted even while stuck.
    if (fault(HostCall::Move) || stuck_)
        return false;
    return inner_.moveFileReplacing(from, to);
}

bool FaultyHost::copyFileNew(const fs::path& from, const fs::path& to)
{
    if (fault(HostCall::Copy))
        return false;
    return inner_.copyFileNew(from, to);
}

bool FaultyHost::flushFileAt(const fs::path& path)
{
    return !fault(HostCall::FlushAt) && inner_.flushFileAt(path);
}

MediaHost::Handle FaultyHost::createNewFile(const fs::path& path)
{
    if (fault(HostCall::Create))
        return kNoFile;
    return inner_.createNewFile(path);
}

bool FaultyHost::writeFile(Handle file, const uint8_t* data, size_t length, size_t& written)
{
    std::optional<HostFault> injected = fault(HostCall::Write);
    if (!injected)
        return inner_.writeFile(file, data, length, written);
    // Fail writes nothing. Other faults write half, 500 of 1000 bytes: ShortWrite then reports
    // success with written at 500, the rest report failure.
    written = 0;
    if (*injected == HostFault::Fail)
        return false;
    bool half = inner_.writeFile(file, data, length / 2, written);
    return half && *injected == HostFault::ShortWrite;
}

bool FaultyHost::flushFile(Handle file)
{
    return !fault(HostCall::Flush) && inner_.flushFile(file);
}

bool FaultyHost::closeFile(Handle file)
{
    // The real handle is closed even when a failure is injected, so the file does not stay open.
    bool closed = inner_.closeFile(file);
    return !fault(HostCall::Close) && closed;
}

bool FaultyHost::deleteFile(const fs::path& path)
{
    return !fault(HostCall::Delete) && inner_.deleteFile(path);
}

std::optional<std::vector<uint8_t>> FaultyHost::readFile(const fs::path& path)
{
    if (fault(HostCall::ReadFile))
        return std::nullopt;
    return inner_.readFile(path);
}

std::vector<uint8_t> smallHardDisk(uint8_t seed)
{
    testdisk::TestDisk disk;
    // Tests build the disk again from the same seed to get the expected hash, so equal seeds must
    // give equal bytes.
    disk.addFile(0, "README.TXT", testdisk::pattern(3000, seed));
    return disk.image;
}

std::vector<uint8_t> smallFloppy()
{
    // 360 * 1024 bytes.
    return makeBlankFloppyImage(368'640);
}

std::string contentHash(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return std::to_string(bytes.size()) + ":" + std::to_string(hash);
}

std::string fileHash(const fs::path& path)
{
    std::error_code error;
    // No contents hash to an empty string, so a missing file cannot pass for an existing one.
    if (!fs::is_regular_file(path, error))
        return "";
    return contentHash(testsupport::readFile(path));
}

// Members are initialised in declaration order, so temp has to be declared before data and assets.
StoreRig::StoreRig() : data(temp / "data"), assets(temp / "assets")
{
    fs::create_directories(data);
    fs::create_directories(assets / "dos");
    testsupport::writeFile(data / "DOS.img", smallFloppy());
    testsupport::writeFile(data / "HardDisk.img", smallHardDisk(1));
    testsupport::writeFile(assets / "dos" / "system20.img", smallHardDisk(2));
    // By default no process is started and the startup passes return no image; a test that needs
    // more replaces these before open().
    zip.launch = [](const HelperProcessRun&) { return HelperProcessResult{}; };
    passes = [](DiskImageView, const fs::path&, const fs::path&) { return std::optional<DiskImage>(); };
}

void StoreRig::writeIni(const std::string& text)
{
    std::string withBreaks;
    // Expects bare \n line ends; a \r already in the text would be doubled.
    for (char ch : text) {
        if (ch == '\n')
            withBreaks += '\r';
        withBreaks += ch;
    }
    SettingsText settings = SettingsText::fromBytes(std::vector<uint8_t>(withBreaks.begin(), withBreaks.end()));
    testsupport::writeFile(data / "media.ini", settings.toBytes());
}

std::string StoreRig::iniText()
{
    std::vector<uint8_t> bytes = testsupport::readFile(data / "media.ini");
    std::wstring text;
    // Skips the two-byte mark and joins low and high byte: E9 00 gives U+00E9. An odd last byte is
    // ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        wchar_t ch = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (ch != L'\r')
            text += ch;
    }
    return narrow(text);
}

MediaStore& StoreRig::open()
{
    MediaStoreServices services;
    // Host and back end go in by pointer, so faults armed after open() still take effect.
    services.host = &host;
    services.backend = &backend;
    services.startupPasses = passes;
    services.zipHelper = zip;
    store = std::make_unique<MediaStore>(hostWideText(assets), hostWideText(data), &status, services);
    return *store;
}

fs::path StoreRig::hardDiskPath() const
{
    return hostPathFromWide(status.drives[2].imagePath);
}

std::vector<fs::path> StoreRig::filesIn(const std::string& folder) const
{
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(data / folder, error))
        files.push_back(entry.path());
    // Directory order is unspecified; sorting lets tests pick files by index.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace mediatest

namespace mediatest {

// "hard-12-34-5.img" -> "hard-N.img": the three numbers of a unique name.
std::string withUniqueNamesHidden(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        int groups = 0;
        // From the 1 in "hard-12-34-5.img" this reads 12, 34 and 5 and leaves j at the dot.
        // "disk-12-34.img" stops after two groups and is copied unchanged.
        while (groups < 3 && j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            ++groups;
            if (groups < 3 && j < text.size() && text[j] == '-')
                ++j;
            else
                break;
        }
        // The hyphen in front and ".img" behind keep other numbers, such as the 128 in "mount
        // 128", as they are.
        bool unique = groups == 3 && i > 0 && text[i - 1] == '-' && text.compare(j, 4, ".img") == 0;
        if (unique) {
            out += 'N';
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string StoreRig::takeCalls()
{
    std::string text;
    for (const std::string& call : backend.calls)
        text += (text.empty() ? "" : "|") + call;
    // Only the log is emptied; the counts behind failAt and failFrom keep running.
    backend.calls.clear();
    return withUniqueNamesHidden(text);
}

}  // namespace mediatest
