// A window-less GUI program: started by the emulator, it shows no console.
#include "tools/zipimport/zip_import_command.h"

#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return zipimport::kZipImportFailed;
    std::vector<std::filesystem::path> arguments(argv + std::min(argc, 1), argv + argc);
    LocalFree(argv);
    return zipimport::runZipImportCommand(arguments);
}
