// The web service's host under Windows: each request starts a command (the service's own
// unless a test gives another) with an environment made for it and in a job that ends it
// and holds it to 256 MiB.
#pragma once

#include "session/backend/engine_command_line.h"
#include "session/backend/web_service_process.h"

#include <functional>

class Win32WebServiceHost final : public WebServiceHost {
public:
    using CommandFor = std::function<EngineLaunchCommand(const std::wstring& baseFolder)>;

    explicit Win32WebServiceHost(CommandFor command = webServiceLaunchCommand) : command_(std::move(command)) {}
    std::unique_ptr<WebServiceProcess> launch(const std::wstring& baseFolder, std::string_view request) override;
    uint64_t nowMs() override;

private:
    CommandFor command_;
};
