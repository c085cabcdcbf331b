/*
 * Turns the raw bytes of an entry name into code points, then into path components that can be
 * joined below a folder. decodeZipName comes first and works on bytes; checkZipName takes its
 * result, tests the whole name character by character and then each part between separators.
 * Faults found by checkZipName are reported with the name quoted through quotedEntryName, which
 * makes it printable and cuts it. foldedNameKey is independent of the checks and only maps
 * characters.
 */
#include "tools/zipimport/zip_entry_names.h"

#include "diskfs/code_page_437.h"
#include "tools/zipimport/zip_refusal.h"
#include "tools/zipimport/zip_text.h"

#include <array>
#include <string_view>

namespace zipimport {

namespace {

// Windows file names are at most 255 UTF-16 units; whole paths are kept well inside
// what a long-path-aware program can create below its staging folder.
constexpr size_t kMaxComponentUnits = 255;
constexpr size_t kMaxNameUnits = 1024;
constexpr size_t kQuotedNameChars = 60;

[[noreturn]] void refuseName(const std::u32string& name, const char* why)
{
    throw ZipRefused("The ZIP entry " + quotedEntryName(name) + " " + why + ".");
}

bool isSeparator(char32_t ch)
{
    return ch == U'/' || ch == U'\\';
}

bool isForbiddenByWindows(char32_t ch)
{
    return ch == U'<' || ch == U'>' || ch == U'"' || ch == U'|' || ch == U'?' || ch == U'*';
}

bool isControl(char32_t ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

// Code points above 0xFFFF take a surrogate pair in UTF-16, hence two units.
size_t utf16Units(std::u32string_view text)
{
    size_t units = 0;
    for (char32_t c : text)
        units += c > 0xFFFF ? 2 : 1;
    return units;
}

char32_t upperAscii(char32_t ch)
{
    return ch >= U'a' && ch <= U'z' ? ch - 0x20 : ch;
}

// DOS and Windows open a device for these base names, whatever the extension.
bool isDeviceName(std::u32string_view component)
{
    // Only the text before the first dot counts, less its trailing spaces: "nul .txt" is reduced
    // to "NUL" and matches.
    std::u32string base(component.substr(0, component.find(U'.')));
    while (!base.empty() && base.back() == U' ')
        base.pop_back();
    for (char32_t& c : base)
        c = upperAscii(c);
    static constexpr std::array<std::u32string_view, 7> kDevices = {U"CON",    U"PRN",     U"AUX",   U"NUL",
                                                                    U"CONIN$", U"CONOUT$", U"CLOCK$"};
    for (auto device : kDevices) {
        if (base == device)
            return true;
    }
    if (base.size() == 4 && (base.starts_with(U"COM") || base.starts_with(U"LPT"))) {
        // Windows also accepts the superscript digits one, two and three (0xB9, 0xB2, 0xB3) as
        // port numbers.
        char32_t digit = base[3];
        return (digit >= U'1' && digit <= U'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

// Maps one character to one capital for the Latin, Greek, Cyrillic and full-width ranges listed;
// anything else is returned unchanged.
char32_t foldChar(char32_t c)
{
    if (c < 0x80)
        return upperAscii(c);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Capitals have even codes here and the small letter follows, so clearing the low bit folds
    // the pair: 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t{1};
    // In these ranges the capitals are the odd codes: 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    // Final sigma shares its capital with ordinary sigma. This must precede the Greek range below,
    // which would turn it into 0x3A2.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A)
        return c - 0x20;
    return c;
}

}  // namespace

std::u32string decodeZipName(std::span<const uint8_t> raw, bool utf8)
{
    std::u32string name;
    name.reserve(raw.size());
    if (!utf8) {
        for (uint8_t byte : raw)
            name += static_cast<char32_t>(cp437ToUnicode(byte));
        return name;
    }
    size_t i = 0;
    while (i < raw.size()) {
        uint8_t lead = raw[i];
        // The lead byte's high bits give the number of continuation bytes. A continuation byte in
        // lead position, or 0xF8 and above, gives -1.
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < raw.size();
        // The mask keeps the lead byte's payload bits, 0x1F for one extra byte. C3 A9 gives 3,
        // then 3 << 6 | 0x29 = 0xE9.
        char32_t c = ok ? (extra == 0 ? lead : lead & (0x3F >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            uint8_t next = raw[i + static_cast<size_t>(k)];
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // !ok is tested first because extra may be -1, which must not index kSmallest. The other
        // tests refuse overlong forms (C0 80 decodes to 0, below 0x80), values beyond Unicode and
        // surrogates.
        if (!ok || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            throw ZipRefused("A ZIP entry name is not valid UTF-8.");
        name += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return name;
}

CheckedZipName checkZipName(const std::u32string& name)
{
    if (name.empty())
        throw ZipRefused("A ZIP entry has an empty name.");
    // This covers UNC paths too, as they begin with two separators.
    if (isSeparator(name.front()))
        refuseName(name, "has an absolute path");
    for (char32_t c : name) {
        if (isControl(c))
            refuseName(name, "contains a control character");
        if (c == U':')
            refuseName(name, "contains ':' (a drive or stream name)");
        if (isForbiddenByWindows(c))
            refuseName(name, "contains a character that Windows does not allow in names");
    }
    if (utf16Units(name) > kMaxNameUnits)
        refuseName(name, "has a name that is too long");

    CheckedZipName checked;
    checked.folder = isSeparator(name.back());
    size_t end = checked.folder ? name.size() - 1 : name.size();
    size_t start = 0;
    // The <= lets the loop meet an empty last part. For "a//" end is 2, and the second round
    // starts at 2, finds nothing and refuses the name; for "a/" end is 1 and the loop stops after
    // "a".
    while (start <= end) {
        size_t stop = start;
        while (stop < end && !isSeparator(name[stop]))
            ++stop;
        std::u32string component = name.substr(start, stop - start);
        // ".." and "." would also fail the trailing-dot test below; testing them first gives a
        // more exact message.
        if (component == U"..")
            refuseName(name, "points outside the destination folder");
        if (component.empty() || component == U".")
            refuseName(name, "has an empty part");
        if (component.back() == U'.' || component.back() == U' ')
            refuseName(name, "has a part that ends in a dot or space");
        if (isDeviceName(component))
            refuseName(name, "is a reserved DOS device name");
        if (utf16Units(component) > kMaxComponentUnits)
            refuseName(name, "has a name that is too long");
        checked.components.push_back(std::move(component));
        start = stop + 1;
    }
    return checked;
}

// The key has as many characters as the name. Separators are not unified, so "a/b" and "a\b" give
// different keys.
std::u32string foldedNameKey(std::u32string_view name)
{
    std::u32string key(name);
    for (char32_t& c : key)
        c = foldChar(c);
    return key;
}

std::string quotedEntryName(const std::u32string& name)
{
    return "\"" + printableText(name, kQuotedNameChars) + "\"";
}

}  // namespace zipimport
