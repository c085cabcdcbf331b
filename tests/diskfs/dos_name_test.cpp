// DOS 8.3 names: validation order and messages, the display form, the alias alphabet.
#include "diskfs/dos_name.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Builds the string from pointer and size because the stored name is a fixed 11-byte field with no
// terminator. The padding spaces therefore take part in every comparison. A refused name throws
// out of here and fails the calling test.
std::string normalized(const std::string& text)
{
    DosName name = normalizeDosName(text);
    return std::string(name.data(), name.size());
}

// Gives "(accepted)" when nothing is thrown, so a name that should have been refused shows up as a
// message mismatch. Exceptions other than runtime_error are not caught and fail the test.
std::string failure(const std::string& text)
{
    try {
        normalizeDosName(text);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(DosName, AcceptedNamesBecomeElevenUpperCaseBytes)
{
    // The stored form is 8 stem bytes plus 3 extension bytes, space-padded and without the dot:
    // "readme.txt" gives "README", two spaces, "TXT". Near misses of device names, such as COM0,
    // COM10 and CLOCK$$, must stay usable.
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {
        {"readme.txt", "README  TXT"}, {"A", "A          "},         {"abc.", "ABC        "},
        {"COM0", "COM0       "},       {"LPT", "LPT        "},       {"CONX", "CONX       "},
        {"AUX1", "AUX1       "},       {"COM10", "COM10      "},     {"a$b.zip", "A$B     ZIP"},
        {"_$~!#%&-", "_$~!#%&-   "},   {"{}()@'`.X", "{}()@'` X  "}, {"12345678.123", "12345678123"},
        {"CLOCK", "CLOCK      "},      {"CLOCK$$", "CLOCK$$    "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalized(c.text), c.stored) << c.text;
}

TEST(DosName, RefusedNamesGiveTheirRulesSentence)
{
    const std::string empty = "Enter a DOS 8.3 file or folder name.";
    const std::string character = "Use a DOS 8.3 name without slashes or spaces.";
    const std::string length = "Names must have up to 8 letters and a 3-letter extension.";
    const std::string reserved = "Reserved device names cannot be used or exported.";
    struct Case {
        // A std::string rather than a char pointer, because one case holds a NUL byte in the
        // middle and would otherwise be cut to "A" and accepted.
        std::string text;
        std::string message;
    } cases[] = {
        {"", empty},
        {".", empty},
        {"..", empty},
        {"...", length},
        {"ABCDEFGHI", length},
        {".TXT", length},
        {"A.TEXT", length},
        {"A.B.C", length},
        {"MY FILE", character},
        {"A\\B", character},
        {"A/B", character},
        {"D:", character},
        {"\xC3\x89.TXT", character},
        {std::string("A\0B", 3), character},
        {"prn", reserved},
        {"Nul.dat", reserved},
        {"com1", reserved},
        {"LPT9.TXT", reserved},
        {"CON.TXT", reserved},
        {"CLOCK$", reserved},
        {"clock$.sys", reserved},
        {"CLOCK$.DAT", reserved},
        // The character test runs before the length test, the length test before reserved names.
        {"TOOLONGNAME ", character},
        {"AUX.LONG", length},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.text), c.message) << c.text;
}

TEST(DosName, DisplayFormDropsPaddingOnly)
{
    EXPECT_EQ(formatEntryName(normalizeDosName("FOO")), "FOO");
    EXPECT_EQ(formatEntryName(normalizeDosName("foo.bar")), "FOO.BAR");
    // Written out by hand, since normalizeDosName would upper-case it. The display form must leave
    // the case of stored bytes alone.
    const uint8_t lowerCase[11] = {'n', 'o', 't', 'e', 's', ' ', ' ', ' ', 't', 'x', 't'};
    EXPECT_EQ(formatEntryName(lowerCase), "notes.txt");
    // Only trailing spaces of each part go: "A B" keeps its inner space and the extension keeps
    // its leading one, giving "A B" + "." + " C".
    const uint8_t inner[11] = {'A', ' ', 'B', ' ', ' ', ' ', ' ', ' ', ' ', 'C', ' '};
    EXPECT_EQ(formatEntryName(inner), "A B. C");
}

TEST(DosName, AliasStemKeepsOnlyTheAliasAlphabet)
{
    // Spaces and dots vanish, while other characters outside the alphabet become '_', even those
    // that DOS names allow, such as '$'.
    EXPECT_EQ(sanitizeAliasStem(L"My Documents"), "MYDOCUMENTS");
    EXPECT_EQ(sanitizeAliasStem(L"na\u00efve"), "NA_VE");
    EXPECT_EQ(sanitizeAliasStem(L"a$b~c!d"), "A_B_C_D");
    EXPECT_EQ(sanitizeAliasStem(L"x-y_z.9"), "X-Y_Z9");
    // When nothing is left of the stem, "FILE" takes its place, so an alias is not empty.
    EXPECT_EQ(sanitizeAliasStem(L" . "), "FILE");
    EXPECT_EQ(sanitizeAliasStem(L""), "FILE");
    // One character outside the basic plane is one '_' whatever the width of wchar_t.
    std::wstring emoji = L"a";
    if constexpr (sizeof(wchar_t) == 2) {
        // The surrogate pair for U+1F600: two units that must count as one character.
        emoji += static_cast<wchar_t>(0xD83D);
        emoji += static_cast<wchar_t>(0xDE00);
    } else {
        emoji += static_cast<wchar_t>(0x1F600);
    }
    EXPECT_EQ(sanitizeAliasStem(emoji), "A_");
}
