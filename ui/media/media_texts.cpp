/*
 * Builds display text from DOS names, import results and exceptions, and moves between DOS folders
 * by string work alone, without looking at a disk.
 */
#include "ui/media/media_texts.h"

#include "diskfs/code_page_437.h"

#include "host/utf8.h"

namespace {

// Compared after a name has been added, so the list may end somewhat longer than this; no name is
// cut in the middle.
constexpr size_t kLaunchListLimit = 200;

}  // namespace

bool isDosProgramName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot);
    return extension == ".EXE" || extension == ".COM" || extension == ".BAT";
}

std::wstring widenDosText(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    // The cast to uint8_t keeps bytes above 0x7F from becoming negative where char is signed.
    for (char byte : text)
        wide.push_back(static_cast<wchar_t>(cp437ToUnicode(static_cast<uint8_t>(byte))));
    return wide;
}

std::wstring importCompletionMessage(const MediaResult& result, const std::string& dosFolder)
{
    std::wstring launchFiles;
    for (const DosDirEntry& entry : result.entries) {
        if (entry.isFolder || !isDosProgramName(entry.name))
            continue;
        launchFiles += L"\n" + widenDosText(entry.name);
        if (launchFiles.size() > kLaunchListLimit)
            break;
    }
    std::wstring message = result.message + L"\n\nDOS location: " + widenDosText(dosFolder);
    if (!launchFiles.empty())
        message += L"\nPossible launch files:" + launchFiles;
    return message;
}

std::string dosChildFolder(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

std::string dosParentFolder(const std::string& folder)
{
    const size_t slash = folder.rfind('\\');
    // A backslash at index 2 belongs to the root: C:\GAMES gives C:\, while C:\GAMES\DOOM has its
    // last one at index 8 and gives C:\GAMES.
    if (slash == std::string::npos || slash < 3)
        return "C:\\";
    return folder.substr(0, slash);
}

std::wstring errorText(const std::exception& error)
{
    std::wstring text = util_wide_from_utf8(error.what());
    return text.empty() ? L"Unexpected internal error." : text;
}
