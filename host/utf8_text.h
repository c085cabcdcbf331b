// Wide text of UTF-8 bytes as the system decodes it; a malformed or cut sequence
// becomes U+FFFD. Platform parts: host_text_win32.cpp (MultiByteToWideChar), utf8_text_posix.cpp.
#pragma once

#include <string>
#include <string_view>

std::wstring wideFromUtf8Text(std::string_view utf8);
