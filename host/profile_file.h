// Keys of the data folder's private-profile (INI) files, read and written one at a
// time: the profile functions on Windows; on POSIX the same reading rules over
// SettingsText, a changed file written whole.
// Platform parts: profile_file_posix.cpp, profile_file_win32.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Nothing when the file, section or key is missing; at most 32,767 characters.
std::optional<std::wstring> hostReadProfileString(const std::filesystem::path& file, const std::wstring& section,
                                                  const std::wstring& key);
// GetPrivateProfileIntW: the value's leading decimal number, fallback when the key is missing.
uint32_t hostReadProfileInt(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                            uint32_t fallback);
// A value read as GetPrivateProfileIntW reads it: leading blanks, an optional sign, then
// decimal digits; fallback when there is no number.
int profileInteger(const std::wstring& text, int fallback);

bool hostWriteProfileString(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                            const std::wstring& value);
