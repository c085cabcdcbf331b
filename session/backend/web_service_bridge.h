// The host side of the guest browser's web requests: once per slice it looks at the
// bridge device's status word and request text, starts one web-service process per
// request, collects its output without waiting, serves downloads piece by piece from a
// cache, and turns every problem into an error page. It never fails towards its caller.
#pragma once

#include "session/backend/web_service_process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class WebServiceBridge {
public:
    static constexpr uint64_t kServiceTimeLimitMs = 22000;
    static constexpr uint64_t kDownloadLifetimeMs = 60000;

    explicit WebServiceBridge(WebServiceHost& host) : host_(host) {}
    virtual ~WebServiceBridge() = default;
    WebServiceBridge(const WebServiceBridge&) = delete;
    WebServiceBridge& operator=(const WebServiceBridge&) = delete;

    // Called once per slice with the device's status word (sequence << 8 | state) and
    // request text; returns the answer for the guest, or nothing yet.
    virtual std::string poll(uint32_t status, std::string_view request, const std::wstring& baseFolder);
    // Ends a running web-service process and drops the cached download.
    virtual void end() { stopService(true); }

    bool serviceRunning() const { return process_ != nullptr; }

private:
    void stopService(bool dropDownload);
    std::string takeRequest(int32_t sequence, std::string_view request, const std::wstring& baseFolder);
    std::string collect(int32_t sequence);
    // Reads what waits in the pipe; an error page when the reply would pass its limit.
    std::string readWaiting(int32_t sequence, size_t waiting);
    std::string finish(int32_t sequence);
    std::string fail(int32_t sequence, std::string_view message);
    std::string chunkReply(uint32_t offset);

    WebServiceHost& host_;
    std::unique_ptr<WebServiceProcess> process_;
    int32_t serial_ = -1;       // sequence of the request being served; -1 when idle
    bool handled_ = false;      // that request has been taken
    bool downloading_ = false;  // that request is a "!GET!" request
    uint64_t deadlineMs_ = 0;
    std::string reply_;
    std::string download_;
    std::string downloadId_;
    uint64_t downloadExpiryMs_ = 0;
};

WebServiceBridge& processWebServiceBridge();
