// DOS 8.3 names: validation of typed names and path pieces, the display form of a
// directory entry's name, and the alphabet of aliases for Windows names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The 11-byte form stored in bytes 0-10 of a directory entry: 8 bytes of base name
// and 3 of extension, upper case, each padded with spaces.
using DosName = std::array<char, 11>;

// A name typed by the user or a piece of a DOS path, in the 11-byte form. Throws
// std::runtime_error with the user's sentence when the text is no DOS 8.3 name.
DosName normalizeDosName(std::string_view text);
// The sentence normalizeDosName raises for the text; nothing for a DOS 8.3 name.
std::optional<std::string> dosNameRefusal(std::string_view text);

// NAME.EXT from the 11 name bytes of an entry (base alone when the extension is
// blank). Bytes pass through unchanged, whatever case another program wrote.
std::string formatEntryName(const uint8_t* entryName);
std::string formatEntryName(const DosName& name);

// The characters of a Windows name part reduced to A-Z, 0-9, '-' and '_'; spaces and
// dots dropped; "FILE" when nothing is left.
std::string sanitizeAliasStem(std::wstring_view text);

// CON, PRN, AUX, NUL, CLOCK$, COM1-COM9 and LPT1-LPT9 (the base name alone decides).
bool isReservedDeviceBase(std::string_view base);

// Sentences shared by the name rules and the operations that apply them.
namespace dosname_messages {
inline constexpr const char* kEmpty = "Enter a DOS 8.3 file or folder name.";
inline constexpr const char* kBadCharacter = "Use a DOS 8.3 name without slashes or spaces.";
inline constexpr const char* kBadLength = "Names must have up to 8 letters and a 3-letter extension.";
inline constexpr const char* kReserved = "Reserved device names cannot be used or exported.";
inline constexpr const char* kNameTaken = "That DOS name already exists.";
}  // namespace dosname_messages
