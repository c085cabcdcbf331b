#include "session/backend/engine_connection.h"

namespace {

// The engine folder holds Windows programs: natively no engine starts.
class AbsentEngineStarter final : public EngineStarter {
public:
    std::unique_ptr<EngineConnection> start(const EngineLaunchCommand&, std::string& error) override
    {
        error = kEngineCouldNotStartMessage;
        return nullptr;
    }
};

}  // namespace

EngineStarter& platformEngineStarter()
{
    static AbsentEngineStarter starter;
    return starter;
}
