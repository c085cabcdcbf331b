// A fake engine process for the engine client: its stream, what happened to it (input
// closed, terminated, its exit code) and the starter that hands it out.
#pragma once

#include "session/backend/engine_connection.h"
#include "tests/session/backend/fake_engine_stream.h"

#include <memory>
#include <optional>
#include <string>

// What happened to the fake engine process, kept after the client dropped it.
struct EngineRecord {
    bool inputClosed = false;
    bool terminated = false;
    bool destroyed = false;
    uint32_t exitCode = 0;  // once the engine has ended
};

class FakeConnection final : public EngineConnection {
public:
    FakeConnection(std::shared_ptr<FakeEngineStream> stream, std::shared_ptr<EngineRecord> record,
                   std::optional<uint64_t> exitAfterInputCloseMs)
        : stream_(std::move(stream)), record_(std::move(record)), exitAfterInputCloseMs_(exitAfterInputCloseMs)
    {
    }
    ~FakeConnection() override { record_->destroyed = true; }
    EngineStream& stream() override { return *stream_; }
    void closeInput() override
    {
        record_->inputClosed = true;
        if (exitAfterInputCloseMs_ && !stream_->processEnded())
            stream_->endAt(stream_->nowMs() + *exitAfterInputCloseMs_);
    }
    void terminate() override
    {
        record_->terminated = true;
        record_->exitCode = 1;
        stream_->endAt(stream_->nowMs());
    }
    std::optional<uint32_t> exitCode() override
    {
        return stream_->processEnded() ? std::optional<uint32_t>(record_->exitCode) : std::nullopt;
    }

private:
    std::shared_ptr<FakeEngineStream> stream_;
    std::shared_ptr<EngineRecord> record_;
    std::optional<uint64_t> exitAfterInputCloseMs_;
};

class FakeStarter final : public EngineStarter {
public:
    std::shared_ptr<FakeEngineStream> stream = std::make_shared<FakeEngineStream>();
    std::shared_ptr<EngineRecord> record = std::make_shared<EngineRecord>();
    std::optional<std::string> failure;                 // the start fails with this message
    std::optional<uint64_t> exitAfterInputCloseMs = 5;  // nothing: ignores the end of its input
    EngineLaunchCommand command;

    std::unique_ptr<EngineConnection> start(const EngineLaunchCommand& launch, std::string& error) override
    {
        command = launch;
        if (failure) {
            error = *failure;
            return nullptr;
        }
        return std::make_unique<FakeConnection>(stream, record, exitAfterInputCloseMs);
    }
};
