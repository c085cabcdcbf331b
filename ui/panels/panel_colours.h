// The panels' flat, warm theme: its colours as red, green, blue.
#pragma once

#include <cstdint>

struct ThemeColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

namespace theme {
constexpr ThemeColour Panel{202, 193, 171};   // panel background, statics, check box faces
constexpr ThemeColour Field{224, 216, 195};   // edits, lists, header items, buttons at rest
constexpr ThemeColour Text{31, 30, 26};       // normal text
constexpr ThemeColour Selected{18, 97, 181};  // header labels, selected tabs, focus frames
constexpr ThemeColour Light{255, 249, 230};   // hot buttons, text on Selected, bevel light
constexpr ThemeColour Frame{66, 62, 53};      // bevel outline, drive-slot glyph
constexpr ThemeColour Shadow{136, 127, 106};  // bevel shadow
constexpr ThemeColour Disabled{103, 98, 87};  // disabled text and check mark
constexpr ThemeColour Box{7, 19, 17};         // check box interior
constexpr ThemeColour Mark{140, 241, 142};    // check mark
}  // namespace theme
