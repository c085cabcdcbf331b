// Text that leaves the ZIP import program: names in listings and error sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zipimport {

// UTF-8 of Unicode code points (invalid code points become U+FFFD).
std::string utf8FromCodePoints(std::u32string_view text);

// Whether a character would reorder or hide text: C0 and C1 controls, DEL, line and
// paragraph separators and the bidirectional marks, embeddings, overrides and isolates.
bool isControlOrBidi(char32_t ch);

// The text with every control and bidi character replaced by '?', cut to at most
// max_chars characters ("..." marks a cut), as UTF-8.
std::string printableText(std::u32string_view text, size_t max_chars = SIZE_MAX);

// Decimal digits in groups of three: 1234567 -> "1,234,567".
std::string groupedNumber(uint64_t value);

}  // namespace zipimport
