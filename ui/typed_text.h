// Typed characters as XT set-1 scan codes of the US layout (make, then break).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The codes that type one UTF-16 code unit: Ctrl+letter for control characters, Shift for
// shifted characters, Alt + keypad digits for characters of code page 437's upper half;
// nothing for a character the keyboard cannot type.
std::vector<uint8_t> charToScanCodes(char16_t ch);

// The codes of one key by name, with modifiers held around it: "Enter", "Esc", "Tab",
// "Backspace", "Space", "F1" to "F10", "Up", "Down", "Left", "Right", "Home", "End",
// "PgUp", "PgDn", "Ins", "Del", or one character of the main keys ("a", "5", "/");
// with "Ctrl+", "Alt+" and "Shift+" in front ("Ctrl+C", "Alt+F", "Ctrl+Alt+Del").
// Names ignore case. Empty for an unknown name.
std::vector<uint8_t> keyChordToScanCodes(std::u16string_view chord);

// Text to type: characters as charToScanCodes types them (a backslash is a backslash),
// "{NAME}" the key chord NAME, "{{" an opening brace. False with the reason for an
// unknown key name or a brace that is not closed.
bool typedTextToScanCodes(std::u16string_view text, std::vector<uint8_t>& codes, std::string& error);
// The same for UTF-8 text (a command-line argument); characters beyond UTF-16's basic
// plane have no key.
bool typedUtf8ToScanCodes(const std::string& utf8, std::vector<uint8_t>& codes, std::string& error);
