/*
 * Converts names between typed text, the 11 padded bytes of a directory entry and the display
 * form, without keeping any state. normalizeDosName is the single gate for typed text: it
 * upper-cases, checks and pads, and it reports a refusal by throwing, which dosNameRefusal turns
 * into a returned sentence. formatEntryName goes the other way and checks nothing, so stored bytes
 * that break the rules still show. sanitizeAliasStem serves names the gate refuses: it replaces or
 * drops characters instead of refusing them, and leaves shortening and padding to its caller.
 */
#include "diskfs/dos_name.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Besides A-Z and 0-9, the characters DOS accepts in a file name.
constexpr std::string_view kExtraNameCharacters = "_$~!#%&-{}()@'`.";

// The dot passes as a character; where it stands and how often is checked later, in
// normalizeDosName. Lower case fails, so the text must be upper-cased first.
bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kExtraNameCharacters.find(c) != std::string_view::npos;
}

std::string_view trimTrailingSpaces(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool isReservedDeviceBase(std::string_view base)
{
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$")
        return true;
    // The length test keeps COM10 and COM free, and the digit test does the same for COM0. The
    // comparison is case-sensitive and expects upper case.
    return base.size() == 4 && (base.substr(0, 3) == "COM" || base.substr(0, 3) == "LPT") && base[3] >= '1' &&
           base[3] <= '9';
}

DosName normalizeDosName(std::string_view text)
{
    if (text.empty() || text == "." || text == "..")
        throw std::runtime_error(dosname_messages::kEmpty);

    std::string upper(text);
    for (char& c : upper) {
        // Only ASCII letters are raised. Bytes from 0x80 up, as in UTF-8 accented letters, fail
        // the character test.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (!isNameCharacter(c))
            throw std::runtime_error(dosname_messages::kBadCharacter);
    }

    std::string_view all(upper);
    size_t dot = all.find('.');
    std::string_view base = all.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
    // The split is at the first dot, so a second one ends up in the extension: "A.B.C" gives
    // "B.C", which is short enough and is caught only by the search for a dot.
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string_view::npos)
        throw std::runtime_error(dosname_messages::kBadLength);
    // The extension does not help: NUL.TXT is refused like NUL.
    if (isReservedDeviceBase(base))
        throw std::runtime_error(dosname_messages::kReserved);

    // "keen.exe" is stored as "KEEN", four spaces and "EXE"; the dot itself is not stored.
    DosName name;
    name.fill(' ');
    std::copy(base.begin(), base.end(), name.begin());
    std::copy(extension.begin(), extension.end(), name.begin() + 8);
    return name;
}

std::optional<std::string> dosNameRefusal(std::string_view text)
{
    try {
        normalizeDosName(text);
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

std::string formatEntryName(const uint8_t* entryName)
{
    std::string_view raw(reinterpret_cast<const char*>(entryName), 11);
    // Only the padding at the end of each part goes; a space inside a name stays visible.
    std::string result(trimTrailingSpaces(raw.substr(0, 8)));
    std::string_view extension = trimTrailingSpaces(raw.substr(8, 3));
    if (!extension.empty()) {
        result += '.';
        result += extension;
    }
    return result;
}

std::string formatEntryName(const DosName& name)
{
    return formatEntryName(reinterpret_cast<const uint8_t*>(name.data()));
}

std::string sanitizeAliasStem(std::wstring_view text)
{
    std::string stem;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // A UTF-16 surrogate pair is one character and becomes one '_'.
        bool highSurrogate = (static_cast<uint32_t>(c) & 0xFC00) == 0xD800;
        if (highSurrogate && i + 1 < text.size() && (static_cast<uint32_t>(text[i + 1]) & 0xFC00) == 0xDC00)
            ++i;
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        if (c == L' ' || c == L'.')
            continue;
        // Whatever is kept is ASCII, so the narrowing cast loses nothing. "My file+1" becomes
        // MYFILE_1.
        bool keep = c == L'-' || c == L'_' || (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z');
        stem += keep ? static_cast<char>(c) : '_';
    }
    return stem.empty() ? "FILE" : stem;
}
