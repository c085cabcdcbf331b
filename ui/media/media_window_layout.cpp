/*
 * Computes the window's rectangles from client size, dpi and tab. The button table is built once
 * from the command table, and a button's index there is also its index in the layout, so the
 * table's order ties the two together.
 */
#include "ui/media/media_window_layout.h"

#include "ui/window_metrics.h"

#include <algorithm>

namespace {

std::array<MediaButton, kMediaButtonCount> buttonsOfTable()
{
    std::array<MediaButton, kMediaButtonCount> buttons{};
    size_t count = 0;
    for (const MediaCommandInfo* info = mediaCommandsBegin(); info != mediaCommandsEnd(); ++info) {
        if (info->button && count < buttons.size())
            buttons[count++] = {mediaCommandId(info->command), info->button, info->tab};
    }
    return buttons;
}

}  // namespace

const std::array<MediaButton, kMediaButtonCount>& mediaButtons()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::array<MediaButton, kMediaButtonCount> buttons = buttonsOfTable();
    return buttons;
}

MediaTab mediaButtonTab(int32_t id)
{
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    return command ? mediaCommandInfo(*command).tab : MediaTab::MountImport;
}

MediaWindowLayout mediaWindowLayout(int32_t width, int32_t height, uint32_t dpi, MediaTab tab)
{
    const auto s = [dpi](int32_t units) { return dpiScaled(units, dpi); };
    const auto rect = [](int32_t x, int32_t y, int32_t w, int32_t h) { return PixelRect{x, y, x + w, y + h}; };
    MediaWindowLayout layout;
    const int32_t fullWidth = width - s(32);
    layout.header = rect(s(16), s(12), fullWidth, s(30));
    // Two margins of 16 and two gaps of 8 make 48: a width of 800 at 96 dpi gives 752 / 3 = 250.
    const int32_t driveWidth = (width - s(48)) / 3;
    for (int32_t i = 0; i < 3; ++i)
        layout.drives[static_cast<size_t>(i)] = rect(s(16) + i * (driveWidth + s(8)), s(50), driveWidth, s(42));
    layout.tabs = rect(s(16), s(104), fullWidth, s(32));
    const int32_t columnWidth = (width - s(56)) / 4;
    int32_t shown = 0;
    const std::array<MediaButton, kMediaButtonCount>& buttons = mediaButtons();
    for (size_t i = 0; i < kMediaButtonCount; ++i) {
        if (buttons[i].tab == MediaTab::DriveRow) {
            // The same index serves both arrays, so the DriveRow buttons must be the first three
            // of the table.
            layout.buttons[i] = layout.drives[i];
        } else if (buttons[i].tab == tab) {
            // Four to a row: with shown = 5 at that width the button takes column 1 of row 1, at x
            // = 16 + 194 = 210 and y = 38 + 146 = 184.
            layout.buttons[i] =
                rect(s(16) + (shown % 4) * (s(8) + columnWidth), (shown / 4) * s(38) + s(146), columnWidth, s(32));
            ++shown;
        }
    }
    layout.status = rect(s(16), s(266), fullWidth, s(46));
    layout.location = rect(s(16), s(318), fullWidth, s(28));
    // Takes the height that is left: 560 gives 146, ending at 502, above the hint at 510.
    layout.list = rect(s(16), s(356), fullWidth, std::max(s(44), height - s(414)));
    layout.hint = rect(s(16), height - s(50), fullWidth, s(34));
    layout.progress = rect(s(16), height - s(12), fullWidth, s(6));
    const int32_t available = width - s(54);
    // The shares add up to 100 and each division rounds down, so the columns together cannot
    // exceed the available width.
    layout.columns = {available * 30 / 100, available * 15 / 100, available * 13 / 100, available * 42 / 100};
    return layout;
}
