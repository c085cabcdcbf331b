/*
 * Converts ANSI code page bytes to wide text in two passes, one to measure and one to fill.
 */
#include "media/ansi_text.h"

#include <windows.h>

std::wstring wideFromAnsiText(std::string_view ansi)
{
    // MultiByteToWideChar treats a length of zero as an error.
    if (ansi.empty())
        return {};
    int length = static_cast<int>(ansi.size());
    int wideLength = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, wide.data(), wideLength);
    return wide;
}
