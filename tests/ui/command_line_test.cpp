// The program's command line: the three starts and everything else refused.
#include "ui/command_line.h"

#include <gtest/gtest.h>

// Feeds word lists to parseCommandLine and checks the mode and folder it returns. The first word
// is the program, so one word is a normal start and three are an option with its folder; the other
// counts tried, 0, 2 and 4, are refused. Options must match exactly, case included, and a refused
// line leaves the folder empty.
TEST(CommandLine, ModesByWordCountAndExactOption)
{
    struct Case {
        std::vector<std::wstring> words;
        StartMode mode;
        const wchar_t* folder;
    };
    const Case cases[] = {
        {{L"Oxbrin5150.exe"}, StartMode::Normal, L""},
        {{L"Oxbrin5150.exe", L"--smoke", L"C:\\out"}, StartMode::SelfTest, L"C:\\out"},
        {{L"Oxbrin5150.exe", L"--preview-data", L"data"}, StartMode::PreviewData, L"data"},
        {{L"Oxbrin5150.exe", L"--smoke"}, StartMode::BadCommandLine, L""},
        {{L"Oxbrin5150.exe", L"--preview-data"}, StartMode::BadCommandLine, L""},
        {{L"Oxbrin5150.exe", L"--other", L"x"}, StartMode::BadCommandLine, L""},
        {{L"Oxbrin5150.exe", L"--SMOKE", L"x"}, StartMode::BadCommandLine, L""},
        {{L"Oxbrin5150.exe", L"--smoke=", L"x"}, StartMode::BadCommandLine, L""},
        {{L"Oxbrin5150.exe", L"--smoke", L"x", L"y"}, StartMode::BadCommandLine, L""},
        {{}, StartMode::BadCommandLine, L""},
    };
    for (const Case& c : cases) {
        const StartCommand command = parseCommandLine(c.words);
        EXPECT_EQ(command.mode, c.mode) << c.words.size() << " words";
        EXPECT_EQ(command.folder, c.folder);
    }
}
