// Runs a command through the POSIX shell (native builds only) and keeps what it printed.
#pragma once

#ifndef _WIN32
#include <string>

namespace testsupport {

struct ShellResult {
    int status = -1;     // the exit status, -1 when the command did not exit normally
    std::string output;  // standard output (and standard error when the command redirects it)
};

ShellResult runShell(const std::string& command);

// The text in single quotes for the shell.
std::string shellQuote(const std::string& text);

}  // namespace testsupport
#endif
