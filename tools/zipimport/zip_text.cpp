/*
 * Makes text fit for display: printableText filters and cuts code points before utf8FromCodePoints
 * encodes them, so a cut cannot split a UTF-8 sequence.
 */
#include "tools/zipimport/zip_text.h"

#include "host/utf8.h"

#include <cstdint>

namespace zipimport {

std::string utf8FromCodePoints(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        util_append_utf8(out, c);
    return out;
}

bool isControlOrBidi(char32_t ch)
{
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
        return true;
    switch (ch) {
    case 0x061C:  // Arabic letter mark
    case 0x200E:  // left-to-right and right-to-left marks
    case 0x200F:
    case 0x2028:  // line and paragraph separators
    case 0x2029:
        return true;
    default:
        break;
    }
    return (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

std::string printableText(std::u32string_view text, size_t max_chars)
{
    std::u32string clean;
    for (char32_t c : text) {
        // Testing before appending leaves a text of exactly max_chars unmarked. With a limit of
        // 60, 61 characters become 60 plus the three dots.
        if (clean.size() >= max_chars) {
            clean += U"...";
            break;
        }
        clean += isControlOrBidi(c) ? U'?' : c;
    }
    return utf8FromCodePoints(clean);
}

std::string groupedNumber(uint64_t value)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: 1234567 gets one at i = 1 and i =
        // 4. i > 0 keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace zipimport
