/*
 * Decides whether a batch line starts a mouse driver by reducing it to a bare program name and
 * comparing that with a fixed list. The whole-text check applies this to the lines one by one.
 */
#include "media/startup/mouse_driver_line.h"

#include "media/startup/guest_text.h"

#include <array>
#include <string>

namespace {

constexpr std::array<std::string_view, 5> kDriverNames = {"MOUSE", "MOUSE.COM", "MOUSE.EXE", "CTMOUSE", "CTMOUSE.EXE"};

}  // namespace

bool isMouseDriverLine(std::string_view line)
{
    // The words are views into this copy, so it must outlive them.
    std::string upper = toUpperCase(line);
    std::vector<std::string_view> words = splitWords(upper);
    if (words.empty())
        return false;
    std::string_view word = words[0];
    if (word.front() == '@')
        word.remove_prefix(1);
    if (word == "LH" || word == "LOADHIGH") {
        if (words.size() < 2)
            return false;
        word = words[1];
    }
    // "@lh c:\dos\mouse.com /y" gives the word "C:\DOS\MOUSE.COM", which is cut after its last '\'
    // to "MOUSE.COM".
    size_t cut = word.find_last_of("\\:");
    if (cut != std::string_view::npos)
        word = word.substr(cut + 1);
    for (std::string_view name : kDriverNames) {
        if (word == name)
            return true;
    }
    return false;
}

bool loadsMouseDriver(std::string_view autoexecText)
{
    bool found = false;
    for (const TextLine& line : splitAtLineFeeds(autoexecText)) {
        if (isMouseDriverLine(line.text))
            found = true;
    }
    return found;
}
