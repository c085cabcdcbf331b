// The three manifests of the supplied DOS software: PACKAGES.TXT (what is supplied),
// RETIRED.TXT (files to delete where their digest still matches) and MOVED.TXT
// (files that moved to a new folder). Each parser takes one line and throws the
// manifest's sentence when the line breaks a rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SuppliedPackage {
    std::string category;  // GAMES, DEV, NET or UTILS
    std::string name;      // a plain 8.3 name
};

struct RetiredFile {
    std::string sha256;  // 64 lower-case hex digits to match
    std::string path;    // full DOS path of a file below a category folder
};

struct MovedFile {
    std::string sha256;   // digest of the old copy
    std::string oldPath;  // below C:\UTILS\GWBASIC\ .
    std::string newPath;  // below C:\DEV\GWBASIC\ .
};

// The lines that carry entries: split at LF, one CR before the LF dropped, empty
// lines and lines starting with '#' left out.
std::vector<std::string> manifestLines(std::string_view text);

SuppliedPackage parsePackageLine(std::string_view line);
RetiredFile parseRetiredLine(std::string_view line);
MovedFile parseMovedLine(std::string_view line);

// A base of 1 to 8 and an extension of 1 to 3 (or no dot) of A-Z, 0-9 and '_'.
bool isPlainDos83Name(std::string_view name);
