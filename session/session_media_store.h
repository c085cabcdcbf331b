// What the machine thread needs of the media store: built at start-up on the machine
// thread (mounting the saved drives into the working status), one call per media
// command, and the drive states refreshed once per loop pass.
#pragma once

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

using MediaStoreFactory = std::function<std::unique_ptr<SessionMediaStore>(
    const std::wstring& assetsDir, const std::wstring& dataDir, MachineStatus* status, MachineBackend& backend)>;

// The data folder's media store, mounting through the back end.
std::unique_ptr<SessionMediaStore> makeMediaStore(const std::wstring& assetsDir, const std::wstring& dataDir,
                                                  MachineStatus* status, MachineBackend& backend);
