// The PC's code page 437 and Unicode (the upper half; no best-fit substitutes).
#pragma once

#include <cstdint>
#include <optional>

std::optional<uint8_t> unicodeToCp437(char16_t ch);

// The character of a code page byte; bytes below 0x80 are ASCII, control codes included.
char16_t cp437ToUnicode(uint8_t byte);
