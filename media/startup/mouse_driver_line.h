// Recognises AUTOEXEC.BAT lines that load a DOS mouse driver, whatever its folder,
// with or without '@' and a load-high word in front.
#pragma once

#include <string_view>

bool isMouseDriverLine(std::string_view line);
// Whether any line of the text (split at LF) loads a mouse driver.
bool loadsMouseDriver(std::string_view autoexecText);
