// Where the controls of a choice panel go, in 96-dpi units, and panel texts made ready
// for a multi-line edit control.
#pragma once

#include "ui/artwork_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text box's height in 96-dpi units for a text that takes textPixels at dpi: the
// smallest of 64, 96 and 180 that holds it, else 180 (the text then scrolls).
int32_t choiceTextHeight(int32_t textPixels, uint32_t dpi);
// The text is taller than the tallest box and needs a scroll bar.
bool choiceTextScrolls(int32_t textPixels, uint32_t dpi);

struct ChoicePanelLayout {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    PixelRect header;
    PixelRect text;
    std::vector<PixelRect> choices;
    PixelRect checkBox;  // empty without the check box
    PixelRect cancel;
};

// textHeight: the text box's height in 96-dpi units (choiceTextHeight).
ChoicePanelLayout choicePanelLayout(size_t choiceCount, int32_t textHeight, bool withCheckBox);

// A rectangle in 96-dpi units scaled to dpi (each edge as MulDiv).
PixelRect scaledRect(const PixelRect& units, uint32_t dpi);

// A multi-line edit breaks lines only at CR LF: every lone LF (and lone CR) becomes CR LF.
std::wstring editControlText(const std::wstring& text);
