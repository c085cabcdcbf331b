/*
 * Treats guest text as plain bytes, one char each, with no character set conversion and no locale.
 * The functions that return views point into the caller's text, which must outlive them; the
 * others return copies. Splitting at line feeds loses nothing, so a text can be taken apart,
 * edited and joined again byte for byte.
 */
#include "media/startup/guest_text.h"

std::string stripCarriageReturns(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r";
    size_t first = text.find_first_not_of(kBlanks);
    // A blank or empty text gives an empty view.
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string toLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // Only A to Z change; bytes of accented letters in DOS code pages stay as they are.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string toUpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// "A\r\nB" gives "A\r" with a line feed and "B" without. A final line feed adds no empty line
// after it, and an empty text gives no lines.
std::vector<TextLine> splitAtLineFeeds(std::string_view text)
{
    std::vector<TextLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back({text.substr(start), false});
            break;
        }
        lines.push_back({text.substr(start, feed - start), true});
        start = feed + 1;
    }
    return lines;
}

bool isWordSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isWordSeparator(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !isWordSeparator(line[i]))
            ++i;
        // Separators at the end of the line leave i equal to start, which must not add an empty
        // word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string bytesToText(const std::vector<unsigned char>& bytes)
{
    // Built from the range and not from a C string, so zero bytes are kept.
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> textToBytes(std::string_view text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}
