// UTF-8 <-> wide conversion of host paths.
#include "host/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, RoundTripsEveryPlane)
{
    const std::wstring cases[] = {L"", L"plain.img", L"Machine caf\u00e9", L"\u4e2d\u6587", L"\U0001F4BE disk"};
    for (const auto& wide : cases)
        EXPECT_EQ(util_wide_from_utf8(util_utf8_from_wide(wide)), wide);
    // A fixed result is needed as well: two conversions with matching mistakes would still pass
    // the round trip.
    EXPECT_EQ(util_utf8_from_wide(L"caf\u00e9"), "caf\xC3\xA9");
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters)
{
    // In these rows each byte that belongs to no valid sequence gives its own replacement, so the
    // two-byte overlong form yields two and the three-byte surrogate three.
    struct Case {
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"a\xFFz", L"a\uFFFDz"},                  // never a lead byte
        {"\xC3", L"\uFFFD"},                      // truncated sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(util_wide_from_utf8(c.utf8), c.wide) << c.utf8;
}
