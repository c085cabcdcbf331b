// The in-process PC (the machine interface of pc/ and its guest bridge) as a machine.
#pragma once

#include "session/backend/machine.h"

inline constexpr char kBuiltInStartFailed[] = "The emulated PC could not start with its firmware.";

// The process's emulated PC.
Machine& processBuiltInMachine();
