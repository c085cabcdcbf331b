// Reading and rewriting Windows 3.x INI texts (SYSTEM.INI, MOUSE.INI) as bytes.
#pragma once

#include <string>
#include <string_view>

// The value of the first line "key=value" in a section (headers may repeat), in lower
// case and trimmed; empty when there is none. section and key are given in lower case.
std::string iniLookupValue(std::string_view text, std::string_view section, std::string_view key);

// MOUSE.INI with every "MouseType" line of its [mouse] section set to the serial
// mouse on COM1; all other lines unchanged, every line ended by CR LF.
std::string setSerialMouseType(std::string_view mouseIni);
