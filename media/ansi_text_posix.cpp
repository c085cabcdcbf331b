/*
 * Takes ANSI bytes as UTF-8, with wideFromUtf8Text doing the decoding.
 */
#include "media/ansi_text.h"

#include "media/utf8_text.h"

std::wstring wideFromAnsiText(std::string_view ansi)
{
    return wideFromUtf8Text(ansi);
}
