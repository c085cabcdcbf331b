#include "session/session_media_store.h"

#include "media/media_store.h"

namespace {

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

class StoreOfSession final : public SessionMediaStore {
public:
    StoreOfSession(const std::wstring& assetsDir, const std::wstring& dataDir, MachineStatus* status,
                   MachineBackend& backend)
        : backend_(backend), store_(assetsDir, dataDir, status, services(backend_))
    {
    }

    MediaResult handleRequest(const MediaRequest& request) override { return store_.handleRequest(request); }
    void refreshDriveStates() override { store_.refreshDriveStates(); }

private:
    static MediaStoreServices services(FacadeMediaBackend& backend)
    {
        MediaStoreServices services;
        services.backend = &backend;
        return services;
    }

    FacadeMediaBackend backend_;
    MediaStore store_;
};

}  // namespace

std::unique_ptr<SessionMediaStore> makeMediaStore(const std::wstring& assetsDir, const std::wstring& dataDir,
                                                  MachineStatus* status, MachineBackend& backend)
{
    return std::make_unique<StoreOfSession>(assetsDir, dataDir, status, backend);
}
