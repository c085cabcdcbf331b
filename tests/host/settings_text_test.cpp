// The settings file read in each encoding the profile functions know, and written
// back so that every value reads the same.
#include "host/settings_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the byte order mark, then each 16-bit unit in the chosen byte order. Where wchar_t has 16
// bits, surrogates in the text already are separate units and pass straight through.
std::vector<uint8_t> utf16(const std::wstring& text, bool bigEndian)
{
    std::vector<uint8_t> bytes = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    auto put = [&](uint32_t unit) {
        uint8_t high = static_cast<uint8_t>(unit >> 8);
        uint8_t low = static_cast<uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    };
    for (wchar_t ch : text) {
        uint32_t code = static_cast<uint32_t>(ch);
        if (code > 0xFFFF) {
            // For 0x1F4BE the remainder is 0xF4BE: its upper ten bits, 0x3D, give 0xD83D and its
            // lower ten, 0xBE, give 0xDCBE.
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return bytes;
}

TEST(SettingsText, EveryEncodingReadsTheSameBeforeAndAfterAWrite)
{
    // "Disque été" and a character beyond the 16-bit range (written as a surrogate pair).
    std::wstring label = L"Disque \u00e9t\u00e9";
    // A 16-bit wchar_t would cut this value to 0xF4BE, a different character, so the label gets it
    // only where one wchar_t can hold it.
    if constexpr (sizeof(wchar_t) == 4)
        label += static_cast<wchar_t>(0x1F4BE);
    const std::wstring text = L"[Drives]\r\nC=Media\\disque.img\r\n[Names]\r\nC=" + label + L"\r\n";
    const std::string utf8Label = "Disque \xC3\xA9t\xC3\xA9";
    const std::string ascii = "[Drives]\r\nC=Media\\disque.img\r\n[Names]\r\nC=Disque\r\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::wstring label;
    };
    const std::string withUtf8Mark =
        "\xEF\xBB\xBF[Drives]\r\nC=Media\\disque.img\r\n[Names]\r\nC=" + utf8Label + "\r\n";
    // The row without a mark keeps to ASCII, so its expected label does not depend on which code
    // page such bytes are read in.
    const Case cases[] = {
        {"UTF-16 LE", utf16(text, false), label},
        {"UTF-16 BE", utf16(text, true), label},
        {"UTF-8 with its mark", std::vector<uint8_t>(withUtf8Mark.begin(), withUtf8Mark.end()),
         L"Disque \u00e9t\u00e9"},
        {"no mark", std::vector<uint8_t>(ascii.begin(), ascii.end()), L"Disque"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SettingsText settings = SettingsText::fromBytes(row.bytes);
        EXPECT_EQ(settings.value(L"Drives", L"C").value_or(L"?"), L"Media\\disque.img");
        EXPECT_EQ(settings.value(L"Names", L"C").value_or(L"?"), row.label);
        // None of the inputs has this section, so set must add both it and the key.
        settings.set(L"Preferences", L"RestoreRemovable", L"1");
        // Reading the written bytes afresh shows that their encoding is recognised again and that
        // the new value displaced none of the old ones.
        SettingsText again = SettingsText::fromBytes(settings.toBytes());
        EXPECT_EQ(again.value(L"Drives", L"C").value_or(L"?"), L"Media\\disque.img");
        EXPECT_EQ(again.value(L"Names", L"C").value_or(L"?"), row.label);
        EXPECT_EQ(again.value(L"Preferences", L"RestoreRemovable").value_or(L"?"), L"1");
    }
}

}  // namespace
