#include "session/session_media_store.h"

#include "media/media_store.h"

namespace {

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
