/*
 * Turns manifest text into checked records. One function picks out the entry lines, and a parser
 * for each kind of manifest splits a line and throws when its form is wrong. The checks keep names
 * plain and paths below fixed folders, because callers build host and DOS paths from the results.
 */
#include "media/startup/supplied_manifests.h"

#include "media/startup/guest_text.h"

#include <array>
#include <stdexcept>

namespace {

constexpr size_t kDigestTextLength = 64;

constexpr std::array<std::string_view, 4> kCategories = {"GAMES", "DEV", "NET", "UTILS"};
constexpr std::array<std::string_view, 4> kRetirablePrefixes = {"C:\\UTILS\\", "C:\\DEV\\", "C:\\NET\\", "C:\\GAMES\\"};

bool isPlainNamePart(std::string_view part, size_t longest)
{
    if (part.empty() || part.size() > longest)
        return false;
    for (char c : part) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> manifestLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (const TextLine& line : splitAtLineFeeds(text)) {
        std::string_view entry = line.text;
        // A last line without LF keeps its CR here; parsePackageLine drops it itself, and
        // splitWords treats it as whitespace.
        if (line.endsWithLineFeed && !entry.empty() && entry.back() == '\r')
            entry.remove_suffix(1);
        if (entry.empty() || entry.front() == '#')
            continue;
        lines.emplace_back(entry);
    }
    return lines;
}

SuppliedPackage parsePackageLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // "GAMES/CHESS" gives category "GAMES" and name "CHESS". A second '/' would land in the name
    // and fail the name check.
    size_t slash = line.find('/');
    if (slash == std::string_view::npos)
        throw std::runtime_error("Invalid bundled software package.");
    SuppliedPackage package{std::string(line.substr(0, slash)), std::string(line.substr(slash + 1))};
    bool knownCategory = false;
    for (std::string_view category : kCategories)
        knownCategory = knownCategory || package.category == category;
    if (!knownCategory || !isPlainDos83Name(package.name))
        throw std::runtime_error("Invalid bundled software directory.");
    return package;
}

RetiredFile parseRetiredLine(std::string_view line)
{
    std::vector<std::string_view> words = splitWords(line);
    // The word count is tested first because the later tests index the words. Words after the
    // second are ignored, and ".." is refused so the path cannot climb out of its category folder.
    if (words.size() < 2 || words[0].size() != kDigestTextLength || words[1].find("..") != std::string_view::npos)
        throw std::runtime_error("Invalid retired utility manifest.");
    bool inCategory = false;
    // The prefixes end in '\', so "C:\DEVX\A.COM" does not pass as being below C:\DEV.
    for (std::string_view prefix : kRetirablePrefixes)
        inCategory = inCategory || words[1].starts_with(prefix);
    if (!inCategory)
        throw std::runtime_error("Invalid retired utility manifest.");
    return {std::string(words[0]), std::string(words[1])};
}

MovedFile parseMovedLine(std::string_view line)
{
    std::vector<std::string_view> words = splitWords(line);
    if (words.size() < 3 || words[0].size() != kDigestTextLength || !words[1].starts_with("C:\\UTILS\\GWBASIC\\") ||
        !words[2].starts_with("C:\\DEV\\GWBASIC\\") || words[2].find("..") != std::string_view::npos)
        throw std::runtime_error("Invalid bundled relocation manifest.");
    return {std::string(words[0]), std::string(words[1]), std::string(words[2])};
}

bool isPlainDos83Name(std::string_view name)
{
    size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return isPlainNamePart(name, 8);
    // A second dot falls into the extension and is refused there; "README." fails on its empty
    // extension.
    return isPlainNamePart(name.substr(0, dot), 8) && isPlainNamePart(name.substr(dot + 1), 3);
}
