// pcrun: the emulated PC headless, driven from the command line (a developer tool:
// images are used in place).
#include "tools/pcrun/pcrun_options.h"
#include "tools/pcrun/pcrun_session.h"

#include "host/utf8.h"

#include <cstdio>
#include <string>
#include <vector>

// Shared by both entry points. Help counts only as the sole argument and goes to stdout with
// status 0; a bad command line prints its error and the usage to stderr.
static int runPcrun(const std::vector<std::string>& args)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(pcrun::kUsage, stdout);
        return 0;
    }
    pcrun::Options options;
    std::string error;
    if (!pcrun::parseOptions(args, options, error)) {
        std::fprintf(stderr, "pcrun: %s\n%s", error.c_str(), pcrun::kUsage);
        return 2;
    }
    return pcrun::runSession(options);
}

#ifdef _WIN32
// Windows passes wide arguments here; they are converted because parseOptions expects UTF-8. The
// program name is skipped.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(util_utf8_from_wide(argv[i]));
    return runPcrun(args);
}
#else
int main(int argc, char** argv)
{
    return runPcrun(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
