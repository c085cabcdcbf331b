// Names the import flow asks for: a typed DOS path made narrow, the suggested name of a
// program folder, and which Windows items get a program folder of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kAsciiDosPathError[] = "Use ASCII DOS names in the destination path.";

// The text one byte per character; throws kAsciiDosPathError for any character of code
// 128 or above. Nothing else is checked or changed.
std::string toAsciiDosPath(const std::wstring& text);
// Up to 8 of A-Z, 0-9 and '_' from the last component of a path, letters made upper
// case; "PROGRAM" when none is left.
std::wstring suggestProgramFolder(const std::wstring& pathOrName);
// The name a program folder is suggested from: the archive's name without its extension
// for a ZIP import, the folder's own name when the only item is an existing Windows
// folder; nothing otherwise (the import makes no program folder). Throws the file-system
// error naming "status" when a single item cannot be examined.
std::optional<std::wstring> programFolderSource(const std::vector<std::wstring>& paths, bool zip);
// The same, with the single item's type read through `typeOf`.
using PathTypeCheck = std::function<std::filesystem::file_type(const std::filesystem::path&)>;
std::optional<std::wstring> programFolderSource(const std::vector<std::wstring>& paths, bool zip,
                                                const PathTypeCheck& typeOf);
// Empty or only spaces: a field the user cleared.
bool isBlankText(const std::wstring& text);
