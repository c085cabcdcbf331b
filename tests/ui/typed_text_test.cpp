// Typed characters become the scan codes of the US layout.
#include "ui/typed_text.h"

#include <gtest/gtest.h>

TEST(TypedText, CharactersTypeTheirKeys)
{
    // A key's release code is its press code plus 0x80: 'a' is 0x1E, then 0x9E. Shifted characters
    // are wrapped in 0x2A and 0xAA, control characters without a key of their own in Ctrl, 0x1D
    // and 0x9D. A character found only in the code page is typed as Alt with keypad digits: byte
    // 130 is 0x38, the keys 1, 3 and 0, then 0xB8. A character with no way to type it gives an
    // empty list.
    struct Case {
        char16_t ch;
        std::vector<uint8_t> codes;
    } cases[] = {
        {u'a', {0x1E, 0x9E}},
        {u'A', {0x2A, 0x1E, 0x9E, 0xAA}},
        {u'1', {0x02, 0x82}},
        {u'@', {0x2A, 0x03, 0x83, 0xAA}},
        {u'\\', {0x2B, 0xAB}},
        {u'|', {0x2A, 0x2B, 0xAB, 0xAA}},
        {u'/', {0x35, 0xB5}},
        {u'"', {0x2A, 0x28, 0xA8, 0xAA}},
        {1, {0x1D, 0x1E, 0x9E, 0x9D}},   // Ctrl+A
        {26, {0x1D, 0x2C, 0xAC, 0x9D}},  // Ctrl+Z
        {8, {0x0E, 0x8E}},               // Backspace
        {9, {0x0F, 0x8F}},               // Tab
        {10, {0x1C, 0x9C}},              // line feed is Enter
        {13, {0x1C, 0x9C}},
        {27, {0x01, 0x81}},
        {u' ', {0x39, 0xB9}},
        {u'\u00e9', {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}},  // code page byte 130
        {u'\u00a0', {0x38, 0x50, 0xD0, 0x4C, 0xCC, 0x4C, 0xCC, 0xB8}},  // byte 255
        {0x7F, {}},
        {0, {}},
        {u'\u20ac', {}},  // the euro sign has no code page byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(charToScanCodes(c.ch), c.codes) << "character " << static_cast<int>(c.ch);
}

TEST(TypedText, KeyChordsHoldTheirModifiersAroundTheKey)
{
    // Modifiers go down in the written order and come up in reverse: Ctrl+Alt+Del starts 0x1D,
    // 0x38 and ends 0xB8, 0x9D. Names ignore case. A plus sign at the end of "Ctrl++" is the key
    // itself, and a modifier named twice, or also needed by the character, is pressed once.
    // Unknown names and a missing key give no codes.
    struct Case {
        std::u16string chord;
        std::vector<uint8_t> codes;
    } cases[] = {
        {u"Enter", {0x1C, 0x9C}},
        {u"esc", {0x01, 0x81}},
        {u"F1", {0x3B, 0xBB}},
        {u"F10", {0x44, 0xC4}},
        {u"Up", {0x48, 0xC8}},
        {u"PgDn", {0x51, 0xD1}},
        {u"Del", {0x53, 0xD3}},
        {u"Ctrl+C", {0x1D, 0x2E, 0xAE, 0x9D}},
        {u"alt+f", {0x38, 0x21, 0xA1, 0xB8}},
        {u"Shift+Tab", {0x2A, 0x0F, 0x8F, 0xAA}},
        {u"Ctrl+Alt+Del", {0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D}},
        {u"Alt+F4", {0x38, 0x3E, 0xBE, 0xB8}},
        {u"Ctrl+\\", {0x1D, 0x2B, 0xAB, 0x9D}},
        {u"+", {0x2A, 0x0D, 0x8D, 0xAA}},
        {u"Ctrl++", {0x1D, 0x2A, 0x0D, 0x8D, 0xAA, 0x9D}},
        {u"Shift+Shift+A", {0x2A, 0x1E, 0x9E, 0xAA}},
        {u"F11", {}},
        {u"Hyper+A", {}},
        {u"Ctrl+", {}},
        {u"", {}},
        {u"\u00e9", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyChordToScanCodes(c.chord), c.codes) << std::string(c.chord.begin(), c.chord.end());
}

TEST(TypedText, TextTypesBackslashesLiterallyAndKeysInBraces)
{
    std::vector<uint8_t> codes;
    std::string error;
    // The literal holds a backslash and an n, so the keys 0x2B and 0x31 are expected, not Enter.
    // "{{}" types one opening brace, which is Shift with 0x1A.
    ASSERT_TRUE(typedTextToScanCodes(u"a:\\n{Enter}{{}{Ctrl+C}", codes, error)) << error;
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x1E, 0x9E, 0x2A, 0x27, 0xA7, 0xAA, 0x2B, 0xAB, 0x31, 0xB1, 0x1C, 0x9C,
                                           0x2A, 0x1A, 0x9A, 0xAA, 0x2A, 0x1B, 0x9B, 0xAA, 0x1D, 0x2E, 0xAE, 0x9D}));

    // An unknown key name, a brace left open with and without a name, and an empty pair.
    for (const char16_t* bad : {u"dir{Entr}", u"dir{Enter", u"{", u"{}"}) {
        codes.clear();
        error.clear();
        EXPECT_FALSE(typedTextToScanCodes(bad, codes, error))
            << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
        EXPECT_FALSE(error.empty());
    }
}
