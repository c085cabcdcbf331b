// A back end without a machine: a mounted drive is its image file held open, as the
// emulated PC holds it ("r+b" or "rb"); flush pushes it to disk; reset does nothing.
#pragma once

#include "host/host_file.h"
#include "session/backend/media_backend.h"

#include <array>
#include <string>
#include <vector>

class FileBackend final : public MediaBackend {
public:
    ~FileBackend() override;
    bool mountDrive(const std::wstring& path, DriveNumber drive, bool writable) override;
    bool unmountDrive(DriveNumber drive) override;
    bool flushDrive(DriveNumber drive) override;
    bool reset() override { return true; }
    void setBootDrive(DriveNumber) override {}
    bool driveDirty(DriveNumber) override { return false; }
    uint64_t driveOperationCount(DriveNumber) override { return 0; }
    // No guest writes: only mounting and releasing C: change it.
    uint64_t hardDiskWriteGeneration() override { return hardDiskGeneration_; }

private:
    std::array<HostFile*, 3> files_{};
    uint64_t hardDiskGeneration_ = 0;
};
