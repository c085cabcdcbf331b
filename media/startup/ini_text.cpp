/*
 * Walks an INI text line by line, remembering the last section header seen, and either returns one
 * key's value or builds a rewritten text. Both functions compare a trimmed, lower-case copy of the
 * line. The rewrite still puts out the untouched line, so letter case and spacing survive there.
 */
#include "media/startup/ini_text.h"

#include "media/startup/guest_text.h"

namespace {

// The section name of a header line "[name]" (probe already trimmed and lower case).
bool sectionHeader(std::string_view probe, std::string& section)
{
    // A text that passes has at least two characters, since "[" alone fails the last test, so
    // size() - 2 cannot wrap.
    if (probe.empty() || probe.front() != '[' || probe.back() != ']')
        return false;
    section = std::string(probe.substr(1, probe.size() - 2));
    return true;
}

}  // namespace

std::string iniLookupValue(std::string_view text, std::string_view section, std::string_view key)
{
    std::string current;
    std::string plain = stripCarriageReturns(text);
    for (const TextLine& line : splitAtLineFeeds(plain)) {
        std::string probe = toLowerCase(trimBlanks(line.text));
        if (probe.empty() || probe.front() == ';')
            continue;
        if (sectionHeader(probe, current))
            continue;
        if (current != section)
            continue;
        size_t equals = probe.find('=');
        if (equals == std::string::npos)
            continue;
        if (trimBlanks(std::string_view(probe).substr(0, equals)) == key)
            return std::string(trimBlanks(std::string_view(probe).substr(equals + 1)));
    }
    // A key that is present with nothing after '=' gives the same empty result.
    return {};
}

std::string setSerialMouseType(std::string_view mouseIni)
{
    std::string out;
    std::string current;
    std::string plain = stripCarriageReturns(mouseIni);
    for (const TextLine& line : splitAtLineFeeds(plain)) {
        std::string probe = toLowerCase(trimBlanks(line.text));
        sectionHeader(probe, current);
        size_t equals = probe.find('=');
        if (current == "mouse" && equals != std::string::npos &&
            trimBlanks(std::string_view(probe).substr(0, equals)) == "mousetype")
            out += "MouseType=Serial1";
        else
            out += line.text;
        // The last line gets a CR LF even if it had no line end.
        out += "\r\n";
    }
    return out;
}
