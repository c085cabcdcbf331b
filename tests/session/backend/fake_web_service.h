// A web-service host whose processes the test scripts: what each has written so far,
// whether it has ended and with which code, and a clock the test moves.
#pragma once

#include "session/backend/web_service_process.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

struct FakeServiceState {
    std::string request;  // what the bridge wrote to its input
    std::string written;  // everything the service has written so far
    size_t readPosition = 0;
    bool ended = false;
    bool pipeBroken = false;  // the pipe cannot be asked
    uint32_t exitCode = 0;
    bool alive = true;  // false once the bridge ended the process
    // Written just before the bridge asks whether the process has ended, as a service
    // that writes its last bytes and ends between two of the bridge's checks.
    std::string lastWordsOnExitCheck;
    bool endsOnExitCheck = false;
};

class FakeServiceProcess final : public WebServiceProcess {
public:
    explicit FakeServiceProcess(std::shared_ptr<FakeServiceState> state) : state_(std::move(state)) {}
    ~FakeServiceProcess() override { state_->alive = false; }
    bool exited() override
    {
        if (state_->endsOnExitCheck) {
            state_->written += state_->lastWordsOnExitCheck;
            state_->ended = true;
            state_->endsOnExitCheck = false;
        }
        return state_->ended;
    }
    std::optional<size_t> waitingBytes() override
    {
        if (state_->pipeBroken || (state_->ended && state_->readPosition == state_->written.size()))
            return std::nullopt;
        return state_->written.size() - state_->readPosition;
    }
    size_t read(char* buffer, size_t length) override
    {
        const size_t n = std::min(length, state_->written.size() - state_->readPosition);
        std::copy_n(state_->written.data() + state_->readPosition, n, buffer);
        state_->readPosition += n;
        return n;
    }
    std::optional<uint32_t> exitCode() override
    {
        if (!state_->ended)
            return std::nullopt;
        return state_->exitCode;
    }

private:
    std::shared_ptr<FakeServiceState> state_;
};

class FakeWebServiceHost final : public WebServiceHost {
public:
    std::unique_ptr<WebServiceProcess> launch(const std::wstring& baseFolder, std::string_view request) override
    {
        lastBaseFolder = baseFolder;
        if (!launchSucceeds)
            return nullptr;
        auto state = std::make_shared<FakeServiceState>();
        state->request = request;
        services.push_back(state);
        return std::make_unique<FakeServiceProcess>(state);
    }
    uint64_t nowMs() override { return now; }

    bool launchSucceeds = true;
    uint64_t now = 1000;
    std::wstring lastBaseFolder;
    std::vector<std::shared_ptr<FakeServiceState>> services;
};

}  // namespace sessiontest
