// Unicode to the PC's code page 437 (the upper half; no best-fit substitutes).
#pragma once

#include <optional>
#include <cstdint>

std::optional<uint8_t> unicodeToCp437(char16_t ch);
