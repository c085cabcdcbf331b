/*
 * Decodes ANSI or UTF-8 bytes to wide text through one helper that differs only in the code page
 * passed.
 */
#include "host/ansi_text.h"
#include "host/utf8_text.h"

#include <windows.h>

namespace {

// Wide text of bytes in the code page, as MultiByteToWideChar decodes them.
std::wstring wideFromCodePage(UINT codePage, std::string_view bytes)
{
    // MultiByteToWideChar treats a zero length as an error, so empty input is answered here.
    if (bytes.empty())
        return {};
    int length = static_cast<int>(bytes.size());
    // The first call only measures; the second fills a string of that size.
    int wideLength = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), wideLength);
    return wide;
}

}  // namespace

std::wstring wideFromAnsiText(std::string_view ansi)
{
    return wideFromCodePage(CP_ACP, ansi);
}

std::wstring wideFromUtf8Text(std::string_view utf8)
{
    return wideFromCodePage(CP_UTF8, utf8);
}
