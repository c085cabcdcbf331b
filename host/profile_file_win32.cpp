/*
 * Forwards reads and writes of single INI values to the Windows private-profile functions, which
 * do the parsing and updating themselves. Only the string read adds logic, to tell a missing key
 * from an empty value.
 */
#include "host/profile_file.h"

#include <windows.h>

std::optional<std::wstring> hostReadProfileString(const std::filesystem::path& file, const std::wstring& section,
                                                  const std::wstring& key)
{
    // A default that no real value can be tells a missing key from an empty one.
    const std::wstring missing = L"\x1F<missing>\x1F";
    // One place goes to the terminator, leaving 32,767 characters for the value.
    std::wstring buffer(32'768, L'\0');
    DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), missing.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), file.c_str());
    // The returned length excludes the terminator, so resizing leaves exactly the value, ready for
    // comparison with the default.
    buffer.resize(length);
    if (buffer == missing)
        return std::nullopt;
    return buffer;
}

uint32_t hostReadProfileInt(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                            uint32_t fallback)
{
    return GetPrivateProfileIntW(section.c_str(), key.c_str(), static_cast<INT>(fallback), file.c_str());
}

bool hostWriteProfileString(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                            const std::wstring& value)
{
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}
