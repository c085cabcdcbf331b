/*
 * Picks the start mode from the exact word count and the option; everything else, even an empty
 * list, falls to the BadCommandLine default.
 */
#include "ui/command_line.h"

StartCommand parseCommandLine(const std::vector<std::wstring>& words)
{
    if (words.size() == 1)
        return {StartMode::Normal, {}};
    if (words.size() == 3 && words[1] == L"--smoke")
        return {StartMode::SelfTest, words[2]};
    if (words.size() == 3 && words[1] == L"--preview-data")
        return {StartMode::PreviewData, words[2]};
    return {};
}
