/*
 * Completes the PATH settings of an AUTOEXEC.BAT text without touching its other lines. The text
 * is cut at line feeds, and each line passes through three steps: a whole-line rewrite if it is a
 * known old one, a test whether it sets a path, and the insertion of the tool folders that path
 * lacks. Lines are then joined again with their own endings. A text that already reaches all the
 * folders comes back identical, which lets a caller compare input and output to see whether
 * anything changed.
 */
#include "media/startup/autoexec_path.h"

#include "media/startup/guest_text.h"

#include <array>
#include <utility>
#include <vector>

const std::string_view kAddedPathLine =
    "@PATH %PATH%;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER\r\n";

namespace {

constexpr std::array<std::string_view, 4> kToolFolders = {"C:\\DEV\\GWBASIC", "C:\\UTILS\\EDITOR", "C:\\UTILS\\CALC",
                                                          "C:\\NET\\ROAMER"};
// Must name the same folders as kToolFolders: a folder left out here would be appended to a
// rewritten line by the completion step.
constexpr std::string_view kToolFoldersJoined = "C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER";

// Old PATH lines that earlier set-ups wrote, and their current form.
const std::array<std::pair<std::string_view, std::string>, 4> kKnownPathLines = {{
    {"path C:\\;C:\\DOCS;C:\\UTILS", "path C:\\;" + std::string(kToolFoldersJoined)},
    {"path C:\\;C:\\DOCS;C:\\UTILS\\GWBASIC", "path C:\\;" + std::string(kToolFoldersJoined)},
    {"@PATH %PATH%;C:\\UTILS", "@PATH %PATH%;" + std::string(kToolFoldersJoined)},
    {"@PATH %PATH%;C:\\UTILS\\GWBASIC", "@PATH %PATH%;" + std::string(kToolFoldersJoined)},
}};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The value of a PATH line ("path X", "path=X", "set path=X", each with an optional
// '@' in front), lower case; nothing when the line sets no path or an empty one.
bool pathValue(std::string_view body, std::string& value)
{
    // Lower case makes the keyword tests and the later folder comparison independent of case.
    // "@SET PATH=C:\DOS" becomes "set path=c:\dos" and yields "c:\dos".
    std::string t = toLowerCase(trimBlanks(body));
    if (!t.empty() && t.front() == '@')
        t = std::string(trimBlanks(std::string_view(t).substr(1)));
    if (t.size() >= 5 && (startsWith(t, "path ") || startsWith(t, "path="))) {
        value = t.substr(5);
    } else if (t.size() >= 4 && startsWith(t, "set ")) {
        std::string_view u = trimBlanks(std::string_view(t).substr(4));
        if (u.size() < 5 || !startsWith(u, "path="))
            return false;
        value = std::string(u.substr(5));
    } else {
        return false;
    }
    return !trimBlanks(value).empty();
}

// Compares whole entries between semicolons, so C:\UTILS does not count as C:\UTILS\CALC. The
// value must already be lower case, because only the folder is lowered here.
bool valueReaches(std::string_view value, std::string_view folder)
{
    std::string wanted = toLowerCase(folder);
    size_t start = 0;
    while (true) {
        size_t cut = value.find(';', start);
        std::string_view item = trimBlanks(value.substr(start, cut == std::string_view::npos ? cut : cut - start));
        // "c:\net\roamer\" names the same folder as "c:\net\roamer".
        while (!item.empty() && item.back() == '\\')
            item.remove_suffix(1);
        if (item == wanted)
            return true;
        if (cut == std::string_view::npos)
            return false;
        start = cut + 1;
    }
}

}  // namespace

std::string ensureAutoexecPath(std::string_view text)
{
    std::string out;
    bool found = false;
    for (const TextLine& line : splitAtLineFeeds(text)) {
        std::string_view raw = line.text;
        size_t bodyEnd = raw.size();
        // The carriage returns are set aside so that the body can equal a known line, and so that
        // added folders land before them.
        while (bodyEnd > 0 && raw[bodyEnd - 1] == '\r')
            --bodyEnd;
        std::string body(raw.substr(0, bodyEnd));
        std::string_view tail = raw.substr(bodyEnd);

        // An exact match, case included. It runs before the path test so that the folders are
        // looked up in the rewritten line.
        for (const auto& [known, rewritten] : kKnownPathLines) {
            if (body == known) {
                body = rewritten;
                break;
            }
        }

        std::string value;
        if (pathValue(body, value)) {
            found = true;
            std::string missing;
            for (std::string_view folder : kToolFolders) {
                if (!valueReaches(value, folder)) {
                    missing += ';';
                    missing += folder;
                }
            }
            // The insertion goes into the body, which keeps its case and spacing, and not into the
            // lowered value. "PATH C:\DOS" followed by two blanks gets ";C:\DEV\GWBASIC" and the
            // rest directly after "DOS".
            size_t last = body.find_last_not_of(" \t");
            body.insert(last == std::string::npos ? body.size() : last + 1, missing);
        }
        out += body;
        out += tail;
        if (line.endsWithLineFeed)
            out += '\n';
    }
    if (!found)
        out.insert(0, kAddedPathLine);
    return out;
}
