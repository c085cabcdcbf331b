// The snapshot of a running machine that leaves the machine thread: a plain value,
// copied whole by every reader (the frame's pixels are shared, not copied).
#pragma once

#include "session/backend/frame_pixels.h"
#include "session/backend/processor_model.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class DriveKind : int32_t { Floppy = 0, HardDisk = 1, Optical = 2 };

enum class RecentMediaList : int32_t { Floppy = 0, HardDisk = 1, Optical = 2, Folder = 3, Archive = 4 };
constexpr size_t kRecentMediaLists = 5;

struct DriveState {
    char16_t letter = u'?';
    DriveKind kind = DriveKind::Floppy;
    std::wstring imagePath;
    std::wstring label;
    std::wstring format;
    bool mounted = false;
    bool readOnly = false;
    bool removable = true;
    bool present = false;
    bool dirty = false;
    bool supported = true;
    uint64_t imageSize = 0;
    uint64_t operationCount = 0;
};

struct MachineStatus {
    FramePixels framePixels;  // 0x00RRGGBB, frameWidth x frameHeight
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    uint64_t framesRun = 0;
    uint64_t audioBuffersWritten = 0;
    uint64_t nonSilentSamples = 0;
    uint64_t audioDrops = 0;
    uint64_t keysDelivered = 0;
    uint64_t diskReads = 0;
    uint64_t diskWrites = 0;
    uint64_t hardDiskOperations = 0;
    bool running = false;
    bool paused = false;
    bool muted = false;
    bool audioOpen = false;
    bool mouseDriverPresent = false;
    uint32_t volume = 70;
    ProcessorModel processor = ProcessorModel::Cpu8088;
    std::array<std::wstring, 2> floppyLabels;
    std::array<std::wstring, 2> floppyImages;
    std::array<DriveState, 4> drives;  // A:, B:, C:, D:
    std::array<std::vector<std::wstring>, kRecentMediaLists> recentMedia;
    bool restoreRemovable = true;
    std::wstring notice;
    uint64_t noticeSequence = 0;  // moves on with every notice posted, the same text again too
    std::wstring fatalError;
    std::string guestText;
};

// Sets the notice as a new one: readers show each sequence number once.
inline void postNotice(MachineStatus& status, std::wstring text)
{
    status.notice = std::move(text);
    ++status.noticeSequence;
}
