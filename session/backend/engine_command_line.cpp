/*
 * Builds the paths and command lines for the processor engine and the web service from the assets
 * folder, by text work alone: nothing is looked up on disk. Both begin with the parent of the base
 * folder joined with "engine", so a base of C:\PC\assets gives C:\PC\engine.
 */
#include "session/backend/engine_command_line.h"

namespace {

std::wstring quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

std::wstring parentFolder(std::wstring folder)
{
    while (folder.size() > 1 && isSeparator(folder.back()))
        folder.pop_back();
    const size_t cut = folder.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return L".";
    // A cut at 0 keeps the root, so /assets gives / and not an empty string.
    return folder.substr(0, cut == 0 ? 1 : cut);
}

std::wstring joined(const std::wstring& folder, const wchar_t* name)
{
    // A root such as / already ends in a separator and gets no second one.
    if (!folder.empty() && isSeparator(folder.back()))
        return folder + name;
    return folder + L"\\" + name;
}

}  // namespace

EngineLaunchCommand engineLaunchCommand(const std::wstring& baseFolder, ProcessorModel model)
{
    EngineLaunchCommand command;
    command.engineFolder = joined(parentFolder(baseFolder), L"engine");
    if (model == ProcessorModel::Cpu80486) {
        command.program = joined(command.engineFolder, L"Oxbrin486.exe");
        command.commandLine = quoted(command.program) + L" " + quoted(baseFolder);
    } else {
        command.program = joined(command.engineFolder, L"node.exe");
        command.commandLine = quoted(command.program) + L" --no-warnings " +
                              quoted(joined(command.engineFolder, L"engine.mjs")) + L" " +
                              std::to_wstring(processorModelNumber(model)) + L" " + quoted(baseFolder);
    }
    return command;
}

EngineLaunchCommand webServiceLaunchCommand(const std::wstring& baseFolder)
{
    EngineLaunchCommand command;
    command.engineFolder = joined(parentFolder(baseFolder), L"engine");
    command.program = joined(command.engineFolder, L"node.exe");
    command.commandLine =
        quoted(command.program) + L" --no-warnings " + quoted(joined(command.engineFolder, L"roamer-service.mjs"));
    return command;
}
