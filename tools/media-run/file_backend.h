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
    bool mountDrive(const std::wstring& path, int drive, bool writable) override;
    bool unmountDrive(int drive) override;
    bool flushDrive(int drive) override;
    bool reset() override { return true; }
    void setBootDrive(int) override {}
    bool driveDirty(int) override { return false; }
    uint64_t driveOperationCount(int) override { return 0; }
    // No guest writes: only mounting and releasing C: change it.
    uint64_t hardDiskWriteGeneration() override { return hardDiskGeneration_; }

private:
    static int slot(int drive) { return drive == 0x80 ? 2 : drive; }
    std::array<HostFile*, 3> files_{};
    uint64_t hardDiskGeneration_ = 0;
};
