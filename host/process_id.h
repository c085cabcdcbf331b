// The id of this process (GetCurrentProcessId, getpid).
// Platform parts: process_id_posix.cpp, process_id_win32.cpp.
#pragma once

#include <cstdint>

uint32_t hostProcessId();
