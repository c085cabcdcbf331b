// What the program's command line asks for: a normal start, a start on a chosen data
// folder, the self-test into a folder, or nothing (a bad command line).
#pragma once

#include <string>
#include <vector>

enum class StartMode { Normal, SelfTest, PreviewData, BadCommandLine };

struct StartCommand {
    StartMode mode = StartMode::BadCommandLine;
    std::wstring folder;  // the self-test's output folder or the preview data folder
};

// The words as CommandLineToArgvW splits them; the first is the program itself.
// The option is compared exactly (case-sensitive, whole word).
StartCommand parseCommandLine(const std::vector<std::wstring>& words);

inline constexpr int kExitBadCommandLine = 2;
