// The external processor engine as a machine: every operation is one request through
// the engine client, and what the machine shows is read from the last response.
#pragma once

#include "session/backend/at_engine_client.h"
#include "session/backend/machine.h"

#include <memory>

// The engine behind the client as a machine.
std::unique_ptr<Machine> makeEngineMachine(AtEngineClient& client);

// The process's engine as a machine.
Machine& processEngineMachine();
