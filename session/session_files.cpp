/*
 * Installs private files by copying to a temporary name and moving the finished copy into place,
 * so an interrupted copy does not take the target's name. Failures over files the machine needs
 * throw the header's messages, while an unreadable preference or engine log falls back to a
 * default. The log-line functions only build text and leave writing it to their callers.
 */
#include "session/session_files.h"
#include "media/asset_files.h"

#include "diskfs/media_classification.h"
#include "host/file_moves.h"
#include "host/host_fs.h"
#include "host/process_id.h"
#include "host/profile_file.h"
#include "host/utf8.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

void createMachineFolders(const fs::path& dataDir)
{
    std::error_code error;
    // Creating this folder also creates the data folder itself, where lockMachineFolder() then
    // opens its file. A folder that already exists is not an error.
    fs::create_directories(dataDir / kPrivateFirmwareFolderName, error);
    if (error)
        throw fs::filesystem_error("create_directories", dataDir / kPrivateFirmwareFolderName, error);
}

ExclusiveFile lockMachineFolder(const fs::path& dataDir)
{
    ExclusiveFile lock;
    // open() answers only yes or no, so a lock held elsewhere and an unreachable folder share one
    // message. The caller must keep the returned object for as long as it needs the lock.
    if (!lock.open(dataDir / "machine.lock"))
        throw std::runtime_error(kMachineLockedMessage);
    return lock;
}

namespace {

fs::path temporaryCopyName(const fs::path& target)
{
    fs::path name = target;
    // The process id keeps two processes from writing the same temporary: process 42 turns "a.img"
    // into "a.img.initial-42". Staying in the target's folder lets the final move be a rename.
    name += ".initial-" + std::to_string(hostProcessId());
    return name;
}

// Copies source to a temporary name beside target, then moves it over target
// (replacing or not).
void copyIntoPlace(const fs::path& source, const fs::path& target, bool replacing)
{
    fs::path temporary = temporaryCopyName(target);
    if (!copyFileCreateNew(source, temporary))
        throw std::runtime_error(kPrivateCopyFailed);
    // Done before the move, so a read-only attribute carried over from the source cannot reach the
    // target.
    hostClearReadOnly(temporary);
    if (replacing) {
        if (!hostMoveFileReplacing(temporary, target)) {
            removeFileQuietly(temporary);
            throw std::runtime_error(kPrivateCopyUnfinished);
        }
        return;
    }
    FileMoveOutcome moved = hostMoveFileNoReplace(temporary, target);
    if (moved == FileMoveOutcome::Done)
        return;
    // The temporary goes in both remaining outcomes, but only Failed throws; a target that
    // appeared meanwhile counts as success.
    removeFileQuietly(temporary);
    if (moved == FileMoveOutcome::Failed)
        throw std::runtime_error(kPrivateCopyUnfinished);
}

// An empty file gives an empty vector and a failure gives nullopt, so callers can tell them apart.
// An error midway discards what was already read.
std::optional<std::vector<uint8_t>> readWholeFile(const fs::path& path)
{
    HostReadFile file = openHostFileForReading(path);
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        int32_t got = util_file_read(file.get(), chunk, sizeof chunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

}  // namespace

void ensurePrivateCopy(const fs::path& source, const fs::path& target)
{
    // An existing target stays whatever it contains, so changes made to a private disk survive the
    // next start.
    if (hostExists(target))
        return;
    copyIntoPlace(source, target, false);
}

void ensurePrivateHardDisk(const fs::path& source, const fs::path& target)
{
    if (hostExists(target))
        return;
    // A missing template fails in the copy, with the copy's message.
    if (hostExists(source)) {
        bool valid = false;
        try {
            // A classification that throws leaves valid false, so it is reported as a damaged
            // template too.
            valid = classifyMediaFile(source).kind == MediaKind::HardDiskImage;
        } catch (const std::exception&) {
        }
        if (!valid)
            throw std::runtime_error(kHardDiskTemplateDamaged);
    }
    copyIntoPlace(source, target, false);
}

void refreshPrivateCopy(const fs::path& source, const fs::path& target)
{
    if (!hostExists(target)) {
        copyIntoPlace(source, target, false);
        return;
    }
    std::optional<std::vector<uint8_t>> wanted = readWholeFile(source);
    // An unreadable source leaves the old target in use. An unreadable target yields nullopt,
    // which differs from the wanted bytes, so it is replaced.
    if (!wanted || readWholeFile(target) == wanted)
        return;
    copyIntoPlace(source, target, true);
}

void makePrivateCopies(const fs::path& assetsDir, const fs::path& dataDir)
{
    ensurePrivateCopy(floppyTemplatePath(assetsDir), dataDir / kPrivateFloppyName);
    ensurePrivateHardDisk(hardDiskTemplatePath(assetsDir), dataDir / kPrivateHardDiskName);
    refreshPrivateCopy(firmwareAssetPath(assetsDir, kSystemRomName), privateFirmwarePath(dataDir, kSystemRomName));
    refreshPrivateCopy(firmwareAssetPath(assetsDir, kDiskServicesRomName),
                       privateFirmwarePath(dataDir, kDiskServicesRomName));
}

std::vector<uint8_t> loadFirmwareFile(const fs::path& path)
{
    std::optional<std::vector<uint8_t>> bytes = readWholeFile(path);
    if (!bytes)
        throw std::runtime_error(kFirmwareUnreadable);
    // Without the move, returning the optional's content would copy the whole vector.
    return std::move(*bytes);
}

ProcessorModel processorModelFromText(const std::wstring& text)
{
    // The match is exact, so "80386" is found but "80386 " with a trailing space falls through to
    // the 8088.
    for (ProcessorModel model : kProcessorModels)
        if (text == std::to_wstring(processorModelNumber(model)))
            return model;
    return ProcessorModel::Cpu8088;
}

ProcessorModel readProcessorPreference(const fs::path& dataDir)
{
    std::optional<std::wstring> text = hostReadProfileString(dataDir / "machine.ini", L"Machine", L"CPU");
    return text ? processorModelFromText(*text) : ProcessorModel::Cpu8088;
}

bool writeProcessorPreference(const fs::path& dataDir, ProcessorModel model)
{
    return hostWriteProfileString(dataDir / "machine.ini", L"Machine", L"CPU",
                                  std::to_wstring(processorModelNumber(model)));
}

std::string sessionStartLine(ProcessorModel model, uint32_t processId)
{
    // Only numbers are inserted here, so no escaping is needed; free text must go through
    // jsonString() instead.
    return "{\"event\":\"start\",\"app\":\"1.0.3\",\"cpu\":" + std::to_string(processorModelNumber(model)) +
           ",\"pid\":" + std::to_string(processId) + "}";
}

std::string sessionPauseLine(bool paused)
{
    return std::string("{\"event\":\"pause\",\"value\":") + (paused ? "1" : "0") + "}";
}

std::string sessionResetLine()
{
    return "{\"event\":\"reset\"}";
}

std::string sessionCpuLine(ProcessorModel model)
{
    return "{\"event\":\"cpu\",\"model\":" + std::to_string(processorModelNumber(model)) + "}";
}

std::string sessionAudioReopenLine()
{
    return "{\"event\":\"audio-reopen\"}";
}

std::string sessionStopLine(uint64_t frames, uint64_t audioBuffers, uint64_t audioDrops)
{
    return "{\"event\":\"stop\",\"frames\":" + std::to_string(frames) +
           ",\"audioBuffers\":" + std::to_string(audioBuffers) + ",\"audioDrops\":" + std::to_string(audioDrops) + "}";
}

namespace {

constexpr char kDiskSaveFailedMarker[] = "engine: disk save failed: ";
constexpr int64_t kEngineLogTailBytes = 64 * 1024;

// `text` as a JSON string, quotes included.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because UTF-8 bytes above 0x7F could be negative as plain char and pass for
    // control characters. They are copied unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The length of an open file (its read position then at the end), or -1.
int64_t fileEnd(const HostReadFile& file)
{
    if (!file || util_file_seek(file.get(), 0, UTIL_SEEK_END) != 0)
        return -1;
    return util_file_tell(file.get());
}

}  // namespace

int64_t engineLogLength(const fs::path& engineLog)
{
    HostReadFile file = openHostFileForReading(engineLog);
    return std::max<int64_t>(fileEnd(file), 0);
}

// With offset 100000 and a log of 200000 bytes, the search starts at 134464, the last 65536 bytes.
// With offset 900 and a log of 500 bytes, it starts at 0. If the log cannot be opened, offset
// keeps its value.
std::string lastDiskSaveFailure(const fs::path& engineLog, int64_t& offset)
{
    HostReadFile file = openHostFileForReading(engineLog);
    const int64_t end = fileEnd(file);
    if (end < 0)
        return {};
    // A log that was cut or replaced is searched from its start.
    const int64_t from = std::max(offset <= end ? offset : 0, end - kEngineLogTailBytes);
    // Moved before the read, so a failure is returned at most once, and text whose read fails is
    // not tried again.
    offset = end;
    std::string tail(static_cast<size_t>(end - from), '\0');
    // An empty tail means nothing was added since the last call. A short read counts as no result.
    if (tail.empty() || util_file_seek(file.get(), from, UTIL_SEEK_SET) != 0 ||
        util_file_read(file.get(), tail.data(), static_cast<int32_t>(tail.size())) != static_cast<int32_t>(tail.size()))
        return {};
    // Searching backwards finds the newest failure when several were logged.
    const size_t marker = tail.rfind(kDiskSaveFailedMarker);
    if (marker == std::string::npos)
        return {};
    // sizeof counts the terminating null, hence the minus one.
    const size_t start = marker + sizeof kDiskSaveFailedMarker - 1;
    const size_t lineEnd = tail.find_first_of("\r\n", start);
    // The reason ends at the line break, or at the end of the tail when no break has been written
    // yet.
    return tail.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
}

std::wstring diskSaveFailedNotice(const std::string& reason)
{
    // An empty reason, as lastDiskSaveFailure() returns when it finds none, points the user to the
    // log instead.
    return L"Some changes to the disks could not be saved: " +
           (reason.empty() ? std::wstring(L"See at-engine.log in the data folder.") : util_wide_from_utf8(reason));
}

std::string sessionDiskSaveFailedLine(const std::string& reason)
{
    // The reason is free text from the engine log, so quotes and backslashes in it must be escaped
    // to keep the line valid JSON.
    return "{\"event\":\"disk-save-failed\",\"reason\":" + jsonString(reason) + "}";
}

std::string sessionCloseWithoutSavingLine()
{
    return "{\"event\":\"close-without-saving\"}";
}
