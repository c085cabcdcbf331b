// UTF-8 <-> wide text for host paths (wchar_t is UTF-32 on POSIX, UTF-16 on Windows).
// Invalid input becomes U+FFFD; nothing throws.
#pragma once

#include <string>

std::string util_utf8_from_wide(const std::wstring& wide);
std::wstring util_wide_from_utf8(const std::string& utf8);
