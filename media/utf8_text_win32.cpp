/*
 * Turns UTF-8 into UTF-16 with MultiByteToWideChar, which first measures the result and then fills
 * a string of that size; failure gives empty text.
 */
#include "media/utf8_text.h"

#include <windows.h>

std::wstring wideFromUtf8Text(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    int length = static_cast<int>(utf8.size());
    int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wideLength);
    return wide;
}
