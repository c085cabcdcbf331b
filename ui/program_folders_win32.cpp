/*
 * Works out folder paths as wide strings and reports failure by exception. Only the preview folder
 * is created here; the others are just computed.
 */
#include "ui/program_folders_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::wstring applicationFolder()
{
    std::vector<wchar_t> buffer(32768);
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // Zero means failure. A path that does not fit returns the full buffer size, 32768, so
    // anything above 32767 was cut off.
    if (length == 0 || length > 32767)
        throw std::runtime_error(kApplicationFolderUnavailable);
    return fs::path(std::wstring(buffer.data(), length)).parent_path().wstring();
}

std::wstring defaultDataFolder()
{
    PWSTR known = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known))) {
        // The shell call requires its pointer to be freed even after a failure; freeing null does
        // nothing.
        CoTaskMemFree(known);
        throw std::runtime_error(kUserDataFolderUnavailable);
    }
    fs::path folder = fs::path(known) / L"Vasko Software" / L"Oxbrin Free" / L"WindowsMachine";
    CoTaskMemFree(known);
    return folder.wstring();
}

std::wstring assetsFolder(const std::wstring& applicationFolder)
{
    return (fs::path(applicationFolder) / L"assets").wstring();
}

std::wstring preparePreviewDataFolder(const std::wstring& folder)
{
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(folder), error);
    if (error)
        throw fs::filesystem_error("absolute", fs::path(folder), error);
    // A folder that already exists is not an error.
    fs::create_directories(absolute, error);
    if (error)
        throw fs::filesystem_error("create_directories", absolute, error);
    return absolute.wstring();
}
