// Typed characters become the scan codes of the US layout.
#include "ui/typed_text.h"

#include <gtest/gtest.h>

TEST(TypedText, CharactersTypeTheirKeys)
{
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
        {1, {0x1D, 0x1E, 0x9E, 0x9D}},           // Ctrl+A
        {26, {0x1D, 0x2C, 0xAC, 0x9D}},          // Ctrl+Z
        {8, {0x0E, 0x8E}},                        // Backspace
        {9, {0x0F, 0x8F}},                        // Tab
        {10, {0x1C, 0x9C}},                       // line feed is Enter
        {13, {0x1C, 0x9C}},
        {27, {0x01, 0x81}},
        {u' ', {0x39, 0xB9}},
        {u'\u00e9', {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}},  // code page byte 130
        {u'\u00a0', {0x38, 0x50, 0xD0, 0x4C, 0xCC, 0x4C, 0xCC, 0xB8}},  // byte 255
        {0x7F, {}},
        {0, {}},
        {u'\u20ac', {}},                          // the euro sign has no code page byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(charToScanCodes(c.ch), c.codes) << "character " << static_cast<int>(c.ch);
}
