/*
 * Works out the choice panel in unscaled units by stacking rows under the text box, and turns
 * rectangles into pixels in a separate last step; it also prepares line breaks for edit controls.
 */
#include "ui/panels/panel_layout.h"

#include "ui/window_metrics.h"

namespace {

// Must ascend, since the first height that fits is taken: at 96 dpi a text of 70 pixels passes
// over 64 and gets 96.
constexpr int32_t kTextHeights[] = {64, 96, 180};
// Must equal the last height above, so that a text scrolls exactly when no box holds it.
constexpr int32_t kTallestText = 180;

}  // namespace

int32_t choiceTextHeight(int32_t textPixels, uint32_t dpi)
{
    for (int32_t height : kTextHeights) {
        if (textPixels <= dpiScaled(height, dpi))
            return height;
    }
    return kTallestText;
}

bool choiceTextScrolls(int32_t textPixels, uint32_t dpi)
{
    return textPixels > dpiScaled(kTallestText, dpi);
}

ChoicePanelLayout choicePanelLayout(size_t choiceCount, int32_t textHeight, bool withCheckBox)
{
    const int32_t n = static_cast<int32_t>(choiceCount);
    const int32_t t = textHeight;
    // Without the check box, Cancel and the bottom edge move up 36 units. Two choices and a
    // 64-unit text give a client height of 80 + 64 + 148 = 292 with it and 256 without.
    const int32_t withoutCheck = withCheckBox ? 0 : 36;
    ChoicePanelLayout layout;
    layout.clientWidth = 560;
    layout.clientHeight = 40 * n + t + 148 - withoutCheck;
    layout.header = {8, 8, 8 + 544, 8 + 32};
    layout.text = {20, 54, 20 + 520, 54 + t};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t top = t + 58 + 40 * i;
        layout.choices.push_back({20, top, 20 + 520, top + 32});
    }
    if (withCheckBox) {
        const int32_t top = t + 58 + 40 * n;
        layout.checkBox = {20, top, 20 + 520, top + 28};
    }
    const int32_t cancelTop = 40 * n + t + 104 - withoutCheck;
    layout.cancel = {432, cancelTop, 432 + 108, cancelTop + 32};
    return layout;
}

PixelRect scaledRect(const PixelRect& units, uint32_t dpi)
{
    return {dpiScaled(units.left, dpi), dpiScaled(units.top, dpi), dpiScaled(units.right, dpi),
            dpiScaled(units.bottom, dpi)};
}

std::wstring editControlText(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        if (ch == L'\r') {
            out += L"\r\n";
            // Skips the LF of a CR LF pair, which would otherwise add a second break.
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else if (ch == L'\n') {
            out += L"\r\n";
        } else {
            out += ch;
        }
    }
    return out;
}
