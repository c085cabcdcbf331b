// Small byte-text helpers shared by the rules that read and rewrite guest start-up
// files. Texts are narrow byte strings; only ASCII letters change case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text without any CR byte.
std::string stripCarriageReturns(std::string_view text);
// The text without leading and trailing blanks (space, tab, CR).
std::string_view trimBlanks(std::string_view text);
// A-Z turned into a-z; other bytes unchanged.
std::string toLowerCase(std::string_view text);
// a-z turned into A-Z; other bytes unchanged.
std::string toUpperCase(std::string_view text);

// One line of a text split at LF, without its LF.
struct TextLine {
    std::string_view text;
    bool endsWithLineFeed = false;
};
// The lines of a text: a last line without LF counts, a text ending with LF has no
// empty line after it, and an empty text has no lines.
std::vector<TextLine> splitAtLineFeeds(std::string_view text);

// Whitespace in the C sense: space, tab, CR, LF, vertical tab, form feed.
bool isWordSeparator(char c);
// The words of a line, split at whitespace.
std::vector<std::string_view> splitWords(std::string_view line);

std::string bytesToText(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> textToBytes(std::string_view text);
