// The guest-setup developer program, independent of how the platform hands over its
// arguments.
#pragma once

#include <filesystem>
#include <vector>

// guest-setup IMAGE ASSETS [OUTPUT]: 0 done (changed or not), 1 failed, 2 bad command line.
int runGuestSetupTool(const std::vector<std::filesystem::path>& arguments);
