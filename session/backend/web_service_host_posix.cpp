#include "session/backend/web_service_process.h"

namespace {

// The service runs only under Windows; elsewhere every request answers that it could
// not start.
class NoWebServiceHost final : public WebServiceHost {
public:
    std::unique_ptr<WebServiceProcess> launch(const std::wstring&, std::string_view) override { return nullptr; }
    uint64_t nowMs() override { return 0; }
};

}  // namespace

WebServiceHost& platformWebServiceHost()
{
    static NoWebServiceHost host;
    return host;
}
