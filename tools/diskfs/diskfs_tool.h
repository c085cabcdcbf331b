// The commands of the diskfs developer program, independent of how the platform
// hands over its arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ToolArgument {
    std::string text;            // UTF-8, for DOS paths, names and options
    std::filesystem::path path;  // the same argument as a Windows path
};

// Runs one command; returns the exit status (0 done, 1 failed, 2 bad command line).
int runDiskfsTool(const std::vector<ToolArgument>& arguments);

// Raw bytes to standard output (binary mode on Windows); false when they did not all arrive.
bool writeStandardOutput(const std::vector<uint8_t>& bytes);
