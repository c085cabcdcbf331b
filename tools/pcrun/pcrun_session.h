// Runs pcrun's actions on the one machine of the process.
#pragma once

#include "tools/pcrun/pcrun_options.h"

namespace pcrun {

// Builds the machine, mounts the images and runs the actions. Returns the exit status.
int runSession(const Options& options);

}  // namespace pcrun
