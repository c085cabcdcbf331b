/*
 * Converts between UTF-8 and wide text, one code point at a time. Each direction reads a whole
 * code point, checks it and hands it to an append function, which splits it into bytes or, with a
 * 16-bit wchar_t, into surrogates. Bad input is replaced and the loop goes on, so a conversion
 * always reaches the end of its input.
 */
#include "host/utf8.h"

#include <cstdint>

static constexpr uint32_t kReplacement = 0xFFFD;

// The lead byte carries the length and the top bits, each later byte six more: U+20AC becomes E2
// 82 AC.
void util_append_utf8(std::string& out, uint32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

static void append_wide(std::wstring& out, uint32_t c)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            c -= 0x10000;
            // For U+1F600, c is now 0xF600, which gives 0xD83D and 0xDE00.
            out += static_cast<wchar_t>(0xD800 | (c >> 10));
            out += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(c);
}

std::string util_utf8_from_wide(const std::wstring& wide)
{
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(wide[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
                uint32_t low = static_cast<uint32_t>(wide[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        // A surrogate that found no partner arrives here unchanged and is replaced by
        // util_append_utf8.
        util_append_utf8(out, c);
    }
    return out;
}

std::wstring util_wide_from_utf8(const std::string& utf8)
{
    std::wstring out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        // Covers a byte that cannot start a sequence and a sequence cut off by the end of the
        // text, so the reads below stay in range.
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
            append_wide(out, kReplacement);
            ++i;
            continue;
        }
        // The shift leaves the lead byte's payload bits: 0x1F for one extra byte, 0x0F for two,
        // 0x07 for three.
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
        // must reach.
        if (!ok || c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            append_wide(out, kReplacement);
            // Skips one byte only, so a valid character right after a broken lead byte is still
            // decoded.
            ++i;
            continue;
        }
        append_wide(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}
