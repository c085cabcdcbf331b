// A media request from the front end and its result: what the machine thread hands to
// the media store and what comes back through the request's promise.
#pragma once

#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "pc/drive_number.h"

#include <cstdint>
#include <string>
#include <vector>

enum class MediaRequestKind : int32_t {
    MountFloppy = 0,
    EjectFloppy = 1,
    ImportFiles = 2,
    ListFolder = 3,
    ModifyEntry = 4,
    ExportFiles = 5,
    ChangeHardDisk = 6,
    NewHardDisk = 7,
    SetWriteProtection = 8,
    NewBlankFloppy = 9,
    SaveDiskImage = 10,
    FlushDrives = 11,
    ClearRecent = 12,
    SetRestoreRemovable = 13,
    PreviewZip = 14,
    ImportZip = 15,
};

struct MediaRequest {
    MediaRequestKind kind = MediaRequestKind::ListFolder;
    DriveNumber drive = kDriveC;
    std::vector<std::wstring> paths;
    ImportRequest import;
    DosItemOperation dosOperation = DosItemOperation::NewFolder;
    std::string dosPath = "C:\\";
    std::string dosName;
    bool enabled = false;
    uint64_t blankCapacity = 368640;
};

struct MediaResult {
    bool ok = false;
    std::wstring message;
    std::vector<DosDirEntry> entries;
    std::string dosFolder;
    int32_t restarted = 0;  // 1 when the request reset the guest
};
