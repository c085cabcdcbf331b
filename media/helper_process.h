// Runs an outside program to its end, within a time limit. The media store reaches the
// process through this seam so that everything around it also runs in native tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

struct HelperProcessRun {
    std::filesystem::path program;
    std::wstring commandLine;      // the whole command line, program first
    std::filesystem::path folder;  // the program's current folder
    uint32_t timeoutMs = 60000;
};

enum class HelperProcessOutcome { NotStarted, TimedOut, Exited };

struct HelperProcessResult {
    HelperProcessOutcome outcome = HelperProcessOutcome::NotStarted;
    uint32_t exitCode = 1;
};

using HelperProcessLauncher = std::function<HelperProcessResult(const HelperProcessRun&)>;

// Windows: started without a window, without inherited handles and without a job; at the
// limit it is terminated with exit code 1 and given 5 seconds more to end. An exit code
// that cannot be read counts as 1. Other systems have no helper programs: NotStarted.
HelperProcessResult runHelperProcess(const HelperProcessRun& run);
