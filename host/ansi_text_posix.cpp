/*
 * Takes the ANSI bytes as UTF-8 and lets wideFromUtf8Text decode them.
 */
#include "host/ansi_text.h"

#include "host/utf8_text.h"

std::wstring wideFromAnsiText(std::string_view ansi)
{
    return wideFromUtf8Text(ansi);
}
