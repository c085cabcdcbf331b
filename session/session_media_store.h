// What the machine thread needs of the media store: built at start-up on the machine
// thread (mounting the saved drives into the working status), one call per media
// command, and the drive states refreshed once per loop pass.
#pragma once

#include "media/media_backend.h"
#include "media/media_request.h"
#include "session/backend/machine_backend.h"
#include "session/backend/machine_status.h"

#include <functional>
#include <memory>
#include <string>

class SessionMediaStore {
public:
    virtual ~SessionMediaStore() = default;
    // Carries out one request; throws only when the session cannot go on.
    virtual MediaResult handleRequest(const MediaRequest& request) = 0;
    // Copies the back end's drive state into the working status.
    virtual void refreshDriveStates() = 0;
};

// The back-end facade as the media store sees it.
class FacadeMediaBackend final : public MediaBackend {
public:
    explicit FacadeMediaBackend(MachineBackend& backend) : backend_(backend) {}

    bool mountDrive(const std::wstring& path, int drive, bool writable) override
    {
        return backend_.mountDrive(path.c_str(), drive, writable);
    }
    bool unmountDrive(int drive) override { return backend_.unmountDrive(drive); }
    bool flushDrive(int drive) override { return backend_.flushDrive(drive); }
    bool reset() override { return backend_.reset(); }
    void setBootDrive(int drive) override { backend_.setBootDrive(drive); }
    bool driveDirty(int drive) override { return backend_.driveDirty(drive); }
    uint64_t driveOperationCount(int drive) override { return backend_.driveOperationCount(drive); }
    uint64_t hardDiskWriteGeneration() override { return backend_.hardDiskWriteGeneration(); }

private:
    MachineBackend& backend_;
};

using MediaStoreFactory = std::function<std::unique_ptr<SessionMediaStore>(
    const std::wstring& assetsDir, const std::wstring& dataDir, MachineStatus* status, MachineBackend& backend)>;

// The data folder's media store, mounting through the back end.
std::unique_ptr<SessionMediaStore> makeMediaStore(const std::wstring& assetsDir, const std::wstring& dataDir,
                                                  MachineStatus* status, MachineBackend& backend);
