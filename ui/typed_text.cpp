/*
 * Turns text into the key presses and releases that would type it. UTF-8 input is first converted
 * to UTF-16 units; the text walker then sends each unit to the character translation and each
 * braced name to the chord translation, appending the results in order. Both translations look
 * characters up in the same key tables and report failure as an empty list. The walker skips a
 * character that has no key, but stops with an error at an unknown key name.
 */
#include "ui/typed_text.h"

#include "diskfs/code_page_437.h"
#include "host/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// The two strings and kScanCodes run in parallel: one index means one key. Index 24 is "a", "A"
// and 0x1E, so an entry added or moved in one table must be matched in the other two.
constexpr char kUnshifted[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
constexpr char kShifted[] = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
constexpr uint8_t kScanCodes[47] = {
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
};
static_assert(sizeof(kUnshifted) == 48 && sizeof(kShifted) == 48);

constexpr uint8_t kBreak = 0x80;
constexpr uint8_t kCtrl = 0x1D;
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kAlt = 0x38;
constexpr uint8_t kKeypadDigits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

int tablePosition(const char* table, char16_t ch)
{
    // strchr also finds the terminating zero, so a 0 would give index 47, one past the last scan
    // code. Units from 128 up are refused before the cast to char could cut them down to another
    // character.
    if (ch == 0 || ch >= 128)
        return -1;
    const char* hit = std::strchr(table, static_cast<char>(ch));
    return hit ? static_cast<int>(hit - table) : -1;
}

// Keys that type no character; the grey keys of later keyboards are the keypad keys of
// the XT's 83-key keyboard.
struct NamedKey {
    const char* name;
    uint8_t code;
};
constexpr std::array<NamedKey, 31> kNamedKeys = {{
    {"enter", 0x1C},  {"return", 0x1C}, {"esc", 0x01},      {"escape", 0x01}, {"tab", 0x0F},    {"backspace", 0x0E},
    {"space", 0x39},  {"f1", 0x3B},     {"f2", 0x3C},       {"f3", 0x3D},     {"f4", 0x3E},     {"f5", 0x3F},
    {"f6", 0x40},     {"f7", 0x41},     {"f8", 0x42},       {"f9", 0x43},     {"f10", 0x44},    {"home", 0x47},
    {"up", 0x48},     {"pgup", 0x49},   {"pageup", 0x49},   {"left", 0x4B},   {"right", 0x4D},  {"end", 0x4F},
    {"down", 0x50},   {"pgdn", 0x51},   {"pagedown", 0x51}, {"ins", 0x52},    {"insert", 0x52}, {"del", 0x53},
    {"delete", 0x53},
}};

std::string lowerAscii(std::u16string_view text)
{
    std::string out;
    for (char16_t ch : text) {
        // An empty result matches no modifier and no key name, so a name with a non-ASCII
        // character counts as unknown.
        if (ch >= 128)
            return {};
        out += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    }
    return out;
}

bool isCtrlLetter(char16_t ch)
{
    // Codes 8, 9, 10 and 13 are left out because Backspace, Tab and Enter type them with keys of
    // their own.
    return (ch >= 1 && ch <= 7) || ch == 11 || ch == 12 || (ch >= 14 && ch <= 26);
}

}  // namespace

std::vector<uint8_t> charToScanCodes(char16_t ch)
{
    if (isCtrlLetter(ch)) {
        // Adding 96 gives the lower-case letter: 3 becomes "c", key 0x2E, and the result is 1D 2E
        // AE 9D.
        uint8_t k = kScanCodes[tablePosition(kUnshifted, static_cast<char16_t>(ch + 96))];
        return {kCtrl, k, static_cast<uint8_t>(k | kBreak), kCtrl | kBreak};
    }
    if (int pos = tablePosition(kUnshifted, ch); pos >= 0)
        return {kScanCodes[pos], static_cast<uint8_t>(kScanCodes[pos] | kBreak)};
    if (int pos = tablePosition(kShifted, ch); pos >= 0)
        return {kLeftShift, kScanCodes[pos], static_cast<uint8_t>(kScanCodes[pos] | kBreak), kLeftShift | kBreak};
    switch (ch) {
    case 8:
        return {0x0E, 0x8E};
    case 9:
        return {0x0F, 0x8F};
    case 10:
    case 13:
        return {0x1C, 0x9C};
    case 27:
        return {0x01, 0x81};
    case 32:
        return {0x39, 0xB9};
    default:
        break;
    }
    // What is left below 128 is 0, 28 to 31 and 127, which no key here types.
    if (ch < 128)
        return {};
    auto byte = unicodeToCp437(ch);
    if (!byte)
        return {};
    // Alt stays down over all the digits, since its release is what ends the number. Code page
    // byte 130 is typed as 38, 4F CF, 51 D1, 52 D2, B8.
    std::vector<uint8_t> codes{kAlt};
    for (char digit : std::to_string(*byte)) {
        uint8_t key = kKeypadDigits[digit - '0'];
        codes.push_back(key);
        codes.push_back(static_cast<uint8_t>(key | kBreak));
    }
    codes.push_back(kAlt | kBreak);
    return codes;
}

std::vector<uint8_t> keyChordToScanCodes(std::u16string_view chord)
{
    // The modifiers in front, each ending in "+"; a "+" alone is the key itself.
    std::vector<uint8_t> held;
    size_t plus = 0;
    // Searching from index 1 keeps a leading "+" as a key, and the size test does the same for a
    // trailing one. "Ctrl++" therefore splits into Ctrl and the key "+".
    while ((plus = chord.find(u'+', 1)) != std::u16string_view::npos && plus + 1 < chord.size()) {
        std::string modifier = lowerAscii(chord.substr(0, plus));
        if (modifier == "ctrl")
            held.push_back(kCtrl);
        else if (modifier == "alt")
            held.push_back(kAlt);
        else if (modifier == "shift")
            held.push_back(kLeftShift);
        else
            return {};
        chord.remove_prefix(plus + 1);
    }

    uint8_t key = 0;
    std::string name = lowerAscii(chord);
    // A capital letter takes its plain key without Shift, so "Ctrl+C" and "Ctrl+c" give the same
    // codes. Other shifted characters, such as "?", add Shift below.
    if (chord.size() == 1 && chord[0] >= 'A' && chord[0] <= 'Z') {
        key = kScanCodes[tablePosition(kUnshifted, static_cast<char16_t>(chord[0] + 32))];
    } else if (int pos = chord.size() == 1 ? tablePosition(kUnshifted, chord[0]) : -1; pos >= 0) {
        key = kScanCodes[pos];
    } else if (int shifted = chord.size() == 1 ? tablePosition(kShifted, chord[0]) : -1; shifted >= 0) {
        key = kScanCodes[shifted];
        held.push_back(kLeftShift);
    } else {
        for (const NamedKey& named : kNamedKeys) {
            if (name == named.name)
                key = named.code;
        }
        // No table holds scan code 0, so 0 can stand for a name that was not found.
        if (key == 0)
            return {};
    }

    std::vector<uint8_t> codes;
    for (size_t i = 0; i < held.size(); ++i) {
        // A modifier may be listed twice, as in "Shift+?", where the character adds Shift again.
        // Only the first one is pressed, so presses and releases stay paired.
        bool again = std::find(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(i), held[i]) !=
                     held.begin() + static_cast<std::ptrdiff_t>(i);
        if (!again)
            codes.push_back(held[i]);
    }
    codes.push_back(key);
    codes.push_back(static_cast<uint8_t>(key | kBreak));
    // The last two codes belong to the key itself; the modifiers before them are released in
    // reverse order. "Ctrl+Alt+Del" gives 1D 38 53 D3 B8 9D.
    for (size_t i = codes.size() - 2; i-- > 0;)
        codes.push_back(static_cast<uint8_t>(codes[i] | kBreak));
    return codes;
}

// Codes are appended to what the caller passes in, and those added before an error remain there
// when it returns false.
bool typedTextToScanCodes(std::u16string_view text, std::vector<uint8_t>& codes, std::string& error)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'{') {
            std::vector<uint8_t> typed = charToScanCodes(text[i]);
            codes.insert(codes.end(), typed.begin(), typed.end());
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'{') {
            std::vector<uint8_t> brace = charToScanCodes(u'{');
            codes.insert(codes.end(), brace.begin(), brace.end());
            ++i;
            continue;
        }
        // The name ends at the first "}" after its first character, so "{}}" names "}".
        size_t close = text.find(u'}', i + 2);
        if (close == std::u16string_view::npos) {
            error = "a \"{\" without its \"}\" (type \"{{\" for a brace)";
            return false;
        }
        std::u16string_view name = text.substr(i + 1, close - i - 1);
        std::vector<uint8_t> chord = keyChordToScanCodes(name);
        if (chord.empty()) {
            std::string shown;
            for (char16_t ch : name)
                shown += ch < 128 ? static_cast<char>(ch) : '?';
            error = "unknown key {" + shown + "}";
            return false;
        }
        codes.insert(codes.end(), chord.begin(), chord.end());
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    return true;
}

bool typedUtf8ToScanCodes(const std::string& utf8, std::vector<uint8_t>& codes, std::string& error)
{
    std::u16string text;
    for (wchar_t unit : util_wide_from_utf8(utf8)) {
        // A 32-bit wchar_t (POSIX) may hold a character beyond the basic plane.
        const uint32_t code = static_cast<uint32_t>(unit);
        // Larger values are dropped, not cut to 16 bits: U+10041 would otherwise turn into 0x41
        // and type "A".
        if (code <= 0xFFFF)
            text += static_cast<char16_t>(code);
    }
    return typedTextToScanCodes(text, codes, error);
}
