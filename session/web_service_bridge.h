// The host side of the guest browser's web requests. Until the web service is
// bundled it answers nothing: the guest's request stays pending.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class WebServiceBridge {
public:
    virtual ~WebServiceBridge() = default;
    // Called once per slice with the bridge's status word and request text; returns the
    // reply for the guest, or nothing yet.
    virtual std::string poll(uint32_t status, std::string_view request, const std::wstring& baseFolder)
    {
        (void)status;
        (void)request;
        (void)baseFolder;
        return {};
    }
    // Ends a running web-service process and drops the cached download.
    virtual void end() {}
};

WebServiceBridge& processWebServiceBridge();
