// What the media store needs of the running machine: mounting, releasing and flushing
// the drives, the reset, the boot drive and the drive counters. Drives are handed over as
// DriveNumber only, never as a bare slot or BIOS number. The back-end facade implements
// it; tests log the calls.
#pragma once

#include "pc/drive_number.h"

#include <cstdint>
#include <string>

class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    // Flushes and releases what the drive held, then opens the image.
    virtual bool mountDrive(const std::wstring& path, DriveNumber drive, bool writable) = 0;
    virtual bool unmountDrive(DriveNumber drive) = 0;
    virtual bool flushDrive(DriveNumber drive) = 0;
    virtual bool reset() = 0;
    virtual void setBootDrive(DriveNumber drive) = 0;
    virtual bool driveDirty(DriveNumber drive) = 0;
    virtual uint64_t driveOperationCount(DriveNumber drive) = 0;
    // Changes whenever the guest may have written to C: and whenever C: is mounted or
    // released: while it stays the same, C:'s file holds what it held when last flushed.
    virtual uint64_t hardDiskWriteGeneration() = 0;
};
