/*
 * Parses a leading signed decimal and ignores what follows the digits, so " -12abc" gives -12.
 */
#include "host/profile_file.h"

int profileInteger(const std::wstring& text, int fallback)
{
    size_t i = text.find_first_not_of(L" \t");
    if (i == std::wstring::npos)
        return fallback;
    bool negative = false;
    if (text[i] == L'-' || text[i] == L'+')
        negative = text[i++] == L'-';
    long long value = 0;
    // Stopping once value reaches 0x7FFFFFFF keeps the long long from overflowing on long digit
    // runs.
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && value < 0x7FFFFFFF)
        value = value * 10 + (text[i++] - L'0');
    return static_cast<int>(negative ? -value : value);
}
