/*
 * Binds the settings to display.ini in the data folder: each call builds the path anew and passes
 * the keys to the host's profile functions, so no state is kept between calls.
 */
#include "ui/display_settings_file_win32.h"

#include "host/profile_file.h"

#include <filesystem>

std::wstring displaySettingsPath(const std::wstring& dataFolder)
{
    return (std::filesystem::path(dataFolder) / L"display.ini").wstring();
}

DisplaySettings readDisplaySettingsFile(const std::wstring& dataFolder)
{
    const std::wstring path = displaySettingsPath(dataFolder);
    // Capturing path by reference is enough, because the reader is used only during this call.
    return readDisplaySettings([&path](const wchar_t* section, const wchar_t* key, uint32_t fallback) {
        return hostReadProfileInt(path, section, key, fallback);
    });
}

void writeDisplaySettingsEntries(const std::wstring& dataFolder, const std::vector<ProfileEntry>& entries)
{
    const std::wstring path = displaySettingsPath(dataFolder);
    // Entries are written one at a time in list order; an empty list writes nothing.
    for (const ProfileEntry& entry : entries)
        hostWriteProfileString(path, entry.section, entry.key, entry.value);
}

void markMediaHintSeen(const std::wstring& dataFolder)
{
    writeDisplaySettingsEntries(dataFolder, {{L"Media", L"HintSeen", L"1"}});
}
