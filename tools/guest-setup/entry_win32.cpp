/*
 * Drops the program name and passes the wide arguments on as paths.
 */
#include "tools/guest-setup/guest_setup_tool.h"

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return runGuestSetupTool(arguments);
}
