// Where the controls of a choice panel go, in 96-dpi units, and panel texts made ready
// for a multi-line edit control.
#pragma once

#include "ui/artwork_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text box's height for a text of `units` UTF-16 units: 64, 96 or 180.
int32_t choiceTextHeight(size_t units);

struct ChoicePanelLayout {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    PixelRect header;
    PixelRect text;
    std::vector<PixelRect> choices;
    PixelRect checkBox;  // empty without the check box
    PixelRect cancel;
};

ChoicePanelLayout choicePanelLayout(size_t choiceCount, size_t textUnits, bool withCheckBox);

// A rectangle in 96-dpi units scaled to dpi (each edge as MulDiv).
PixelRect scaledRect(const PixelRect& units, uint32_t dpi);

// A multi-line edit breaks lines only at CR LF: every lone LF (and lone CR) becomes CR LF.
std::wstring editControlText(const std::wstring& text);
