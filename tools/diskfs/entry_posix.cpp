/*
 * Entry point for systems with narrow arguments: the same bytes serve as text and path, and the
 * program name is dropped.
 */
#include "tools/diskfs/diskfs_tool.h"

#include <cstdint>
#include <cstdio>

bool writeStandardOutput(const std::vector<uint8_t>& bytes)
{
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    // Flushes even after a short write.
    return std::fflush(stdout) == 0 && written;
}

int main(int argc, char** argv)
{
    std::vector<ToolArgument> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back({argv[i], std::filesystem::path(argv[i])});
    return runDiskfsTool(arguments);
}
