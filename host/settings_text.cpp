/*
 * Turns the bytes of a settings file into lines, answers lookups and makes edits on those lines,
 * and turns them back into bytes. fromBytes picks a decoder by the byte order mark and splits the
 * text; value, set and removeSection then walk lines_ from the top, tracking the current section
 * through headerName and sameName. No index is kept, so a lookup sees the edits made before it.
 * Lines that no edit touches, blank ones included, keep their text and order.
 */
#include "host/settings_text.h"

#include "host/ansi_text.h"
#include "host/utf8_text.h"

#include <cwctype>

namespace {

// Strips only spaces and tabs; text made of nothing else gives an empty string.
std::wstring trimmed(const std::wstring& text)
{
    size_t begin = text.find_first_not_of(L" \t");
    if (begin == std::wstring::npos)
        return {};
    size_t end = text.find_last_not_of(L" \t");
    return text.substr(begin, end - begin + 1);
}

// Compares one wchar_t at a time through towlower, so the C locale decides which letters match.
bool sameName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// The section name of a header line "[name]", or nothing.
std::optional<std::wstring> headerName(const std::wstring& line)
{
    std::wstring text = trimmed(line);
    if (text.empty() || text.front() != L'[')
        return std::nullopt;
    // Without a "]" the rest of the line is the name, and text after the first "]" is ignored: "[
    // Disk ] x" and "[Disk" both give "Disk".
    size_t close = text.find(L']');
    return trimmed(text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
}

// The name ends at the first "=", so "path = a=b" is a line of the key "path".
bool isKeyLine(const std::wstring& line, const std::wstring& key)
{
    size_t equals = line.find(L'=');
    return equals != std::wstring::npos && sameName(trimmed(line.substr(0, equals)), key);
}

// UTF-16 after its byte order mark, little- or big-endian.
std::wstring decodeUtf16(const std::vector<uint8_t>& bytes, bool bigEndian)
{
    auto unitAt = [&](size_t i) -> uint32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
    };
    std::wstring text;
    // Starts behind the two mark bytes; an odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        // With a 32-bit wchar_t a surrogate pair becomes one character: 0xD83D 0xDE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. With 16 bits both units are copied.
        if constexpr (sizeof(wchar_t) == 4) {
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                uint32_t low = unitAt(i + 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    i += 2;
                    continue;
                }
            }
        }
        // An unpaired surrogate is kept, so appendUtf16 writes the same unit back.
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

// Puts the low byte first, to match the FF FE mark that toBytes writes.
void appendUtf16(std::vector<uint8_t>& bytes, const std::wstring& text)
{
    auto put = [&](uint32_t unit) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (wchar_t ch : text) {
        uint32_t code = static_cast<uint32_t>(ch);
        if (code > 0xFFFF) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code);
        }
    }
}

}  // namespace

SettingsText SettingsText::fromBytes(const std::vector<uint8_t>& bytes)
{
    std::wstring text;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = decodeUtf16(bytes, false);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        text = decodeUtf16(bytes, true);
    } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        // The mark must be skipped: left in, it would stand before a "[" on the first line and
        // hide that header.
        text = wideFromUtf8Text(std::string(bytes.begin() + 3, bytes.end()));
    } else {
        text = wideFromAnsiText(std::string(bytes.begin(), bytes.end()));
    }
    SettingsText settings;
    size_t begin = 0;
    // Splits at LF and drops one CR before it. A final LF adds no empty line: "a\r\nb\r\n" gives
    // two lines.
    while (begin < text.size()) {
        size_t end = text.find(L'\n', begin);
        std::wstring line = text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        settings.lines_.push_back(line);
        if (end == std::wstring::npos)
            break;
        begin = end + 1;
    }
    return settings;
}

std::vector<uint8_t> SettingsText::toBytes() const
{
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (const std::wstring& line : lines_) {
        appendUtf16(bytes, line);
        appendUtf16(bytes, L"\r\n");
    }
    return bytes;
}

// The first match in file order wins, also across several sections of the same name.
std::optional<std::wstring> SettingsText::value(const std::wstring& section, const std::wstring& key) const
{
    bool inSection = false;
    for (const std::wstring& line : lines_) {
        if (std::optional<std::wstring> name = headerName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (inSection && isKeyLine(line, key)) {
            std::wstring found = trimmed(line.substr(line.find(L'=') + 1));
            // Runs after the trimming, so blanks inside the quotes survive. The size check keeps a
            // lone quote character from counting as both ends.
            if (found.size() >= 2 && (found.front() == L'"' || found.front() == L'\'') && found.back() == found.front())
                found = found.substr(1, found.size() - 2);
            return found;
        }
    }
    return std::nullopt;
}

// Searches only the first section of that name. A line added there comes before any later section
// of the same name, so value finds it first.
void SettingsText::set(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    std::wstring line = key + L"=" + value;
    // Becomes the index just past the section's last non-blank line, so a new key goes above the
    // blank lines before the next header: with "[A]", "x=1", "", "[B]" it is 2.
    size_t sectionEnd = lines_.size();
    bool found = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (std::optional<std::wstring> name = headerName(lines_[i])) {
            if (found)
                break;
            found = sameName(*name, section);
            if (found)
                sectionEnd = i + 1;
            continue;
        }
        if (!found)
            continue;
        if (isKeyLine(lines_[i], key)) {
            lines_[i] = line;
            return;
        }
        if (!trimmed(lines_[i]).empty())
            sectionEnd = i + 1;
    }
    if (!found) {
        lines_.push_back(L"[" + section + L"]");
        lines_.push_back(line);
        return;
    }
    lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(sectionEnd), line);
}

// Drops every section of that name, up to the next header each time. Lines before the first header
// stay, because inSection starts false.
void SettingsText::removeSection(const std::wstring& section)
{
    std::vector<std::wstring> kept;
    bool inSection = false;
    for (const std::wstring& line : lines_) {
        if (std::optional<std::wstring> name = headerName(line))
            inSection = sameName(*name, section);
        if (!inSection)
            kept.push_back(line);
    }
    lines_ = std::move(kept);
}
