// A running engine process as the engine client sees it, and what starts one. The
// Windows form holds the process, its pipes and its job; tests use a fake.
#pragma once

#include "session/backend/engine_command_line.h"
#include "session/backend/engine_protocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class EngineConnection {
public:
    // Closes every handle; the engine's job then ends whatever still runs in it.
    virtual ~EngineConnection() = default;
    // The engine's standard input and output.
    virtual EngineStream& stream() = 0;
    // Closes the engine's standard input: the engine saves its images and exits.
    virtual void closeInput() = 0;
    // Ends the engine at once with exit code 1.
    virtual void terminate() = 0;
    // The engine's exit code once it has ended; nothing while it runs or when unknown.
    virtual std::optional<uint32_t> exitCode() { return std::nullopt; }
};

class EngineStarter {
public:
    virtual ~EngineStarter() = default;
    // Starts `command` (its program in its engine folder) inside a job that ends it when
    // the connection goes. Null on failure, with the message to show in `error`.
    virtual std::unique_ptr<EngineConnection> start(const EngineLaunchCommand& command, std::string& error) = 0;
};

// This platform's starter: Windows starts the engine folder's programs; elsewhere no
// engine can start.
EngineStarter& platformEngineStarter();
