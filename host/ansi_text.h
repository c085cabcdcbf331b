// Wide text of bytes in the process's ANSI code page, as the profile functions read a
// settings file without a byte order mark. Platform parts: host_text_win32.cpp
// (MultiByteToWideChar with CP_ACP), ansi_text_posix.cpp (UTF-8, the code page the
// program's manifest declares).
#pragma once

#include <string>
#include <string_view>

std::wstring wideFromAnsiText(std::string_view ansi);
