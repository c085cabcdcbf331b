// Typed characters as XT set-1 scan codes of the US layout (make, then break).
#pragma once

#include <cstdint>
#include <vector>

// The codes that type one UTF-16 code unit: Ctrl+letter for control characters, Shift for
// shifted characters, Alt + keypad digits for characters of code page 437's upper half;
// nothing for a character the keyboard cannot type.
std::vector<uint8_t> charToScanCodes(char16_t ch);
