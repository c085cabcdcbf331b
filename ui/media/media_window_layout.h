// The Drives and Media window without Win32: its command buttons and tab pages, and
// where every control goes for a client size and dpi.
#pragma once

#include "ui/artwork_layout.h"
#include "ui/media/media_command.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MediaButton {
    int32_t id = 0;
    const wchar_t* caption = L"";
    MediaTab tab = MediaTab::MountImport;
};

inline constexpr size_t kMediaButtonCount = 30;
// The command buttons in creation order (the table rows that have a button).
const std::array<MediaButton, kMediaButtonCount>& mediaButtons();
MediaTab mediaButtonTab(int32_t id);

struct MediaWindowLayout {
    PixelRect header;
    std::array<PixelRect, 3> drives;  // A:, B:, C:
    PixelRect tabs;
    // One per command button in creation order; an empty rectangle: hidden on this tab.
    std::array<PixelRect, kMediaButtonCount> buttons;
    PixelRect status;
    PixelRect location;
    PixelRect list;
    PixelRect hint;
    PixelRect progress;
    std::array<int32_t, 4> columns{};  // Name, Type, Size, Modified / source
};

// Client width and height in pixels; every constant is in 96-dpi units.
MediaWindowLayout mediaWindowLayout(int32_t width, int32_t height, uint32_t dpi, MediaTab tab);
