// The text of a private-profile (INI) settings file as lines: looking up a
// key, setting keys, deleting sections, and the file's bytes (UTF-16 LE with a byte
// order mark and CR LF lines, as the profile functions write a new file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SettingsText {
public:
    SettingsText() = default;
    // As the profile functions read a file: UTF-16 LE or BE after its byte order mark,
    // UTF-8 after its mark, else the ANSI code page.
    static SettingsText fromBytes(const std::vector<uint8_t>& bytes);
    // Always UTF-16 LE with a byte order mark, whatever the file was: every value
    // read reads back the same.
    std::vector<uint8_t> toBytes() const;

    // Section and key compare without regard to case; the value is trimmed and a
    // surrounding pair of quotes removed, as the profile functions read it.
    std::optional<std::wstring> value(const std::wstring& section, const std::wstring& key) const;
    void set(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    void removeSection(const std::wstring& section);

private:
    std::vector<std::wstring> lines_;
};
