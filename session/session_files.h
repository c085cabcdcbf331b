// The files a machine session prepares in its data folder before the machine runs:
// folders, the lock, private copies of the DOS disks and firmware, firmware loading,
// the processor preference ("machine.ini") and the session log's lines.
#pragma once

#include "session/backend/processor_model.h"
#include "session/session_platform.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr char kMachineLockedMessage[] =
    "This machine is already open in another window, or its data folder is unavailable.";
inline constexpr char kPrivateCopyFailed[] =
    "Cannot create the private machine files. Check available disk space and folder access.";
inline constexpr char kPrivateCopyUnfinished[] = "Cannot finish creating the private machine files.";
inline constexpr char kFirmwareUnreadable[] = "A required firmware file is missing or unreadable.";
inline constexpr char kHardDiskTemplateDamaged[] =
    "The program's C: disk template (dos/system20.img in its assets) is damaged. Repair or reinstall the program, "
    "then start it again.";

// Creates the data folder's "Firmware" folder with every missing parent; errors name
// "create_directories".
void createMachineFolders(const std::filesystem::path& dataDir);
// Opens "machine.lock" exclusively, or throws the lock message.
ExclusiveFile lockMachineFolder(const std::filesystem::path& dataDir);

// Makes target a copy of source unless target exists; a copy that another process
// finished first stands.
void ensurePrivateCopy(const std::filesystem::path& source, const std::filesystem::path& target);
// As ensurePrivateCopy for a C: disk: the source must pass the full C: validation before
// it is copied, so a damaged template never becomes the target.
void ensurePrivateHardDisk(const std::filesystem::path& source, const std::filesystem::path& target);
// As ensurePrivateCopy, and an existing target whose content differs from a readable
// source is replaced by a new copy (firmware corrections reach old data folders).
void refreshPrivateCopy(const std::filesystem::path& source, const std::filesystem::path& target);
// The private copies of the DOS disks (never refreshed) and the firmware images.
void makePrivateCopies(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir);

std::vector<uint8_t> loadFirmwareFile(const std::filesystem::path& path);

// "machine.ini" [Machine] CPU: 8088, 80286, 80386 or 80486; anything else reads as 8088.
ProcessorModel processorModelFromText(const std::wstring& text);
ProcessorModel readProcessorPreference(const std::filesystem::path& dataDir);
bool writeProcessorPreference(const std::filesystem::path& dataDir, ProcessorModel model);

// The engine's log ("at-engine.log"): its length now (0 when it cannot be read), and
// the reason of the last failed disk save it records after `offset` (only its last
// 64 KiB are searched), empty when none; `offset` moves to the log's end.
int64_t engineLogLength(const std::filesystem::path& engineLog);
std::string lastDiskSaveFailure(const std::filesystem::path& engineLog, int64_t& offset);
// The status notice of a failed disk save, with the reason when one is known.
std::wstring diskSaveFailedNotice(const std::string& reason);

// The lines of "session.log".
std::string sessionStartLine(ProcessorModel model, uint32_t processId);
std::string sessionPauseLine(bool paused);
std::string sessionResetLine();
std::string sessionCpuLine(ProcessorModel model);
std::string sessionAudioReopenLine();
std::string sessionStopLine(uint64_t frames, uint64_t audioBuffers, uint64_t audioDrops);
std::string sessionDiskSaveFailedLine(const std::string& reason);
std::string sessionCloseWithoutSavingLine();
