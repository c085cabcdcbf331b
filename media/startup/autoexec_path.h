// The PATH lines of AUTOEXEC.BAT must reach the folders of the supplied tools.
#pragma once

#include <string>
#include <string_view>

// The line put first when AUTOEXEC.BAT has no PATH line, with its CR LF.
extern const std::string_view kAddedPathLine;

// The text with every PATH line completed by the missing tool folders (inserted
// before trailing blanks, each line's ending kept), a few known old PATH lines
// rewritten whole, and the added PATH line in front when there is no PATH line.
std::string ensureAutoexecPath(std::string_view text);
