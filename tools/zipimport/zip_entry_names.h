// ZIP entry names: decoding (UTF-8 when general-purpose flag bit 11 is set, code page
// 437 otherwise) and the checks that keep every name a plain relative path that
// Windows creates inside the destination folder and nowhere else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zipimport {

// Code points of a stored name; malformed UTF-8 is refused (ZipRefused).
std::u32string decodeZipName(std::span<const uint8_t> raw, bool utf8);

struct CheckedZipName {
    std::vector<std::u32string> components;  // at least one, none empty
    bool folder = false;                     // the name ended with a separator
};

// Splits a name at '/' and '\' and refuses (ZipRefused, naming the entry) what could
// escape the destination or that Windows would treat specially: "..", ".", absolute
// and UNC paths, ':' (drives and streams), control characters, characters Windows
// forbids, parts ending in a dot or space, DOS device names with any extension, and
// over-long names.
CheckedZipName checkZipName(const std::u32string& name);

// The key under which Windows sees two names as the same (case folded).
std::u32string foldedNameKey(std::u32string_view name);

// The name as messages quote it: control and bidi characters replaced, cut when long.
std::string quotedEntryName(const std::u32string& name);

}  // namespace zipimport
