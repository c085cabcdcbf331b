#include "tools/diskfs/diskfs_tool.h"

#include <cstdint>
#include <cstdio>

void writeStandardOutput(const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    std::vector<ToolArgument> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back({argv[i], std::filesystem::path(argv[i])});
    return runDiskfsTool(arguments);
}
