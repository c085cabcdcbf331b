// Texts the media manager builds from results and typed names: DOS names widened for display
// and typed ones narrowed, and the message after an import.
#pragma once

#include "media/media_request.h"

#include <exception>
#include <string>

// One wide character per DOS byte (code page 437 above 0x7F).
std::wstring widenDosText(const std::string& text);
// A name whose extension (from its last '.') is exactly ".EXE", ".COM" or ".BAT".
bool isDosProgramName(const std::string& name);
// The result's text, the DOS folder that received the items and its launch files.
std::wstring importCompletionMessage(const MediaResult& result, const std::string& dosFolder);
// An exception's text for a message panel (never empty).
std::wstring errorText(const std::exception& error);

// "C:\GAMES" and "DOOM" give "C:\GAMES\DOOM"; the root gives "C:\DOOM".
std::string dosChildFolder(const std::string& folder, const std::string& name);
// The folder above, cut at the last '\'; "C:\" stays "C:\".
std::string dosParentFolder(const std::string& folder);
