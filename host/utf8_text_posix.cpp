/*
 * Decodes through util_wide_from_utf8, which needs the view copied into a std::string.
 */
#include "host/utf8_text.h"

#include "host/utf8.h"

std::wstring wideFromUtf8Text(std::string_view utf8)
{
    return util_wide_from_utf8(std::string(utf8));
}
