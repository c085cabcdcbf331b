#include "ui/display_settings_file_win32.h"

#include <windows.h>

#include <filesystem>

std::wstring displaySettingsPath(const std::wstring& dataFolder)
{
    return (std::filesystem::path(dataFolder) / L"display.ini").wstring();
}

DisplaySettings readDisplaySettingsFile(const std::wstring& dataFolder)
{
    const std::wstring path = displaySettingsPath(dataFolder);
    return readDisplaySettings([&path](const wchar_t* section, const wchar_t* key, uint32_t fallback) {
        return static_cast<uint32_t>(GetPrivateProfileIntW(section, key, static_cast<INT>(fallback), path.c_str()));
    });
}

void writeDisplaySettingsEntries(const std::wstring& dataFolder, const std::vector<ProfileEntry>& entries)
{
    const std::wstring path = displaySettingsPath(dataFolder);
    for (const ProfileEntry& entry : entries)
        WritePrivateProfileStringW(entry.section, entry.key, entry.value.c_str(), path.c_str());
}

void markMediaHintSeen(const std::wstring& dataFolder)
{
    writeDisplaySettingsEntries(dataFolder, {{L"Media", L"HintSeen", L"1"}});
}
