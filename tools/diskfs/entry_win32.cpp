/*
 * Entry point for Windows: takes wide arguments, keeps them as paths and converts them to UTF-8
 * for the text.
 */
#include "tools/diskfs/diskfs_tool.h"

#include "host/utf8.h"

#include <fcntl.h>
#include <io.h>
#include <cstdint>
#include <cstdio>

bool writeStandardOutput(const std::vector<uint8_t>& bytes)
{
    // In text mode each \n byte would go out as \r\n and corrupt file contents.
    _setmode(_fileno(stdout), _O_BINARY);
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written;
}

int wmain(int argc, wchar_t** argv)
{
    std::vector<ToolArgument> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back({util_utf8_from_wide(argv[i]), std::filesystem::path(argv[i])});
    return runDiskfsTool(arguments);
}
