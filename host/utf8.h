// UTF-8 <-> wide text for host paths (wchar_t is UTF-32 on POSIX, UTF-16 on Windows).
// Invalid input becomes U+FFFD; nothing throws.
#pragma once

#include <cstdint>
#include <string>

std::string util_utf8_from_wide(const std::wstring& wide);
std::wstring util_wide_from_utf8(const std::string& utf8);
// Appends one code point as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void util_append_utf8(std::string& out, uint32_t code_point);
