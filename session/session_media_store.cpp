/*
 * Adapts MediaStore to the SessionMediaStore interface, forwarding both calls unchanged. The
 * status and back end are passed on by pointer and not owned here, so the caller must keep them
 * alive.
 */
#include "session/session_media_store.h"

#include "media/media_store.h"

namespace {

class StoreOfSession final : public SessionMediaStore {
public:
    StoreOfSession(const std::wstring& assetsDir, const std::wstring& dataDir, MachineStatus* status,
                   MachineBackend& backend)
        : store_(assetsDir, dataDir, status, services(backend))
    {
    }

    MediaResult handleRequest(const MediaRequest& request) override { return store_.handleRequest(request); }
    void refreshDriveStates() override { store_.refreshDriveStates(); }

private:
    // Static because it runs while store_ is being initialized and needs nothing from the object.
    // Service fields other than the back end keep their defaults.
    static MediaStoreServices services(MachineBackend& backend)
    {
        MediaStoreServices services;
        services.backend = &backend;
        return services;
    }

    MediaStore store_;
};

}  // namespace

std::unique_ptr<SessionMediaStore> makeMediaStore(const std::wstring& assetsDir, const std::wstring& dataDir,
                                                  MachineStatus* status, MachineBackend& backend)
{
    return std::make_unique<StoreOfSession>(assetsDir, dataDir, status, backend);
}
