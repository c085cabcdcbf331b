// Runs single-step processor tests on the emulated processor with 1 MB of flat RAM.
#pragma once

#include "tools/cpu-sst/json.h"

#include <cstdint>
#include <string>

// Builds a machine of Main Memory alone, cleared to zero.
void sst_prepare_machine();

// Runs one test (its "initial" and "final" objects) and compares every register, the
// flags under flags_mask and every listed byte. Empty on success, else what differed.
std::string sst_run_test(const JsonValue& test, uint16_t flags_mask);
