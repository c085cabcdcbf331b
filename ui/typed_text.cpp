#include "ui/typed_text.h"

#include "ui/code_page_437.h"

#include <cstring>
#include <string>

namespace {

constexpr char kUnshifted[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
constexpr char kShifted[] = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
constexpr uint8_t kScanCodes[47] = {
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
    0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
};
static_assert(sizeof(kUnshifted) == 48 && sizeof(kShifted) == 48);

constexpr uint8_t kBreak = 0x80;
constexpr uint8_t kCtrl = 0x1D;
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kAlt = 0x38;
constexpr uint8_t kKeypadDigits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

int tablePosition(const char* table, char16_t ch)
{
    if (ch == 0 || ch >= 128)
        return -1;
    const char* hit = std::strchr(table, static_cast<char>(ch));
    return hit ? static_cast<int>(hit - table) : -1;
}

bool isCtrlLetter(char16_t ch)
{
    return (ch >= 1 && ch <= 7) || ch == 11 || ch == 12 || (ch >= 14 && ch <= 26);
}

}  // namespace

std::vector<uint8_t> charToScanCodes(char16_t ch)
{
    if (isCtrlLetter(ch)) {
        uint8_t k = kScanCodes[tablePosition(kUnshifted, static_cast<char16_t>(ch + 96))];
        return {kCtrl, k, static_cast<uint8_t>(k | kBreak), kCtrl | kBreak};
    }
    if (int pos = tablePosition(kUnshifted, ch); pos >= 0)
        return {kScanCodes[pos], static_cast<uint8_t>(kScanCodes[pos] | kBreak)};
    if (int pos = tablePosition(kShifted, ch); pos >= 0)
        return {kLeftShift, kScanCodes[pos], static_cast<uint8_t>(kScanCodes[pos] | kBreak), kLeftShift | kBreak};
    switch (ch) {
    case 8: return {0x0E, 0x8E};
    case 9: return {0x0F, 0x8F};
    case 10:
    case 13: return {0x1C, 0x9C};
    case 27: return {0x01, 0x81};
    case 32: return {0x39, 0xB9};
    default: break;
    }
    if (ch < 128)
        return {};
    auto byte = unicodeToCp437(ch);
    if (!byte)
        return {};
    std::vector<uint8_t> codes{kAlt};
    for (char digit : std::to_string(*byte)) {
        uint8_t key = kKeypadDigits[digit - '0'];
        codes.push_back(key);
        codes.push_back(static_cast<uint8_t>(key | kBreak));
    }
    codes.push_back(kAlt | kBreak);
    return codes;
}
