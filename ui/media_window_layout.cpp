/*
 * Lays out the media manager window and holds the table of its buttons. The table gives each
 * button an id, a caption and the tab that shows it, and the other functions read it. The layout
 * is computed from the client size, the dpi and the selected tab alone, so it has to be computed
 * again when one of them changes. Fixed distances go through one scaling step, while widths are
 * shares of the real width.
 */
#include "ui/media_window_layout.h"

#include "ui/window_metrics.h"

#include <algorithm>

namespace {

// The three DriveRow entries must stay first and in drive order, because the layout uses their
// table index as the drive index. The order within a tab is the order in which its buttons fill
// the grid.
constexpr std::array<MediaButton, kMediaButtonCount> kButtons{{
    {2004, L"A: Floppy", MediaTab::DriveRow},
    {2005, L"B: Floppy", MediaTab::DriveRow},
    {2011, L"C: Hard disk", MediaTab::DriveRow},
    {2003, L"D: CD-ROM", MediaTab::DiskTools},
    {2001, L"Mount or Import...", MediaTab::MountImport},
    {2018, L"Recent Media", MediaTab::MountImport},
    {2008, L"Copy Folder to C:...", MediaTab::MountImport},
    {2009, L"Copy Files to C:...", MediaTab::MountImport},
    {2010, L"Install ZIP...", MediaTab::MountImport},
    {2031, L"Insert / Change...", MediaTab::MountImport},
    {2006, L"Eject", MediaTab::MountImport},
    {2022, L"Write Protection", MediaTab::MountImport},
    {2028, L"Up a Folder", MediaTab::Files},
    {2029, L"Open Folder", MediaTab::Files},
    {2024, L"New Folder...", MediaTab::Files},
    {2025, L"Rename...", MediaTab::Files},
    {2026, L"Delete...", MediaTab::Files},
    {2027, L"Export Selection...", MediaTab::Files},
    {2012, L"Mount C: Image...", MediaTab::DiskTools},
    {2013, L"New C: Disk...", MediaTab::DiskTools},
    {2015, L"Backup C:...", MediaTab::DiskTools},
    {2016, L"Restore C:...", MediaTab::DiskTools},
    {2014, L"Export C: Files...", MediaTab::Files},
    {2030, L"DOS Launch Command", MediaTab::Files},
    {2021, L"New Floppy...", MediaTab::DiskTools},
    {2023, L"Export Disk Image...", MediaTab::DiskTools},
    {2017, L"Drive Information", MediaTab::DiskTools},
    {2019, L"Clear Recent", MediaTab::MountImport},
    {2020, L"Restore Floppies: On", MediaTab::MountImport},
    {2002, L"Host Folder Support", MediaTab::DiskTools},
}};

}  // namespace

const std::array<MediaButton, kMediaButtonCount>& mediaButtons()
{
    return kButtons;
}

MediaTab mediaButtonTab(int32_t id)
{
    for (const MediaButton& button : kButtons) {
        if (button.id == id)
            return button.tab;
    }
    // An id that is not in the table counts as a MountImport button.
    return MediaTab::MountImport;
}

MediaWindowLayout mediaWindowLayout(int32_t width, int32_t height, uint32_t dpi, MediaTab tab)
{
    const auto s = [dpi](int32_t units) { return dpiScaled(units, dpi); };
    const auto rect = [](int32_t x, int32_t y, int32_t w, int32_t h) { return PixelRect{x, y, x + w, y + h}; };
    MediaWindowLayout layout;
    const int32_t fullWidth = width - s(32);
    layout.header = rect(s(16), s(12), fullWidth, s(30));
    // 48 units are two margins of 16 and two gaps of 8 between three boxes.
    const int32_t driveWidth = (width - s(48)) / 3;
    for (int32_t i = 0; i < 3; ++i)
        layout.drives[static_cast<size_t>(i)] = rect(s(16) + i * (driveWidth + s(8)), s(50), driveWidth, s(42));
    layout.tabs = rect(s(16), s(104), fullWidth, s(32));
    // 56 units are two margins of 16 and three gaps of 8 between four columns.
    const int32_t columnWidth = (width - s(56)) / 4;
    int32_t shown = 0;
    for (size_t i = 0; i < kMediaButtonCount; ++i) {
        if (kButtons[i].tab == MediaTab::DriveRow) {
            layout.buttons[i] = layout.drives[i];
        } else if (kButtons[i].tab == tab) {
            // Counts only the buttons of this tab, so the grid has no holes: the fifth one (shown
            // = 4) starts row two at 38 + 146 = 184 units. The fullest tab has ten buttons, so its
            // third row ends at 254, above the status text at 266.
            layout.buttons[i] =
                rect(s(16) + (shown % 4) * (s(8) + columnWidth), (shown / 4) * s(38) + s(146), columnWidth, s(32));
            ++shown;
        }
    }
    layout.status = rect(s(16), s(266), fullWidth, s(46));
    layout.location = rect(s(16), s(318), fullWidth, s(28));
    // Ends 58 units above the bottom, 8 above the hint, but is never less than 44 units high.
    layout.list = rect(s(16), s(356), fullWidth, std::max(s(44), height - s(414)));
    layout.hint = rect(s(16), height - s(50), fullWidth, s(34));
    layout.progress = rect(s(16), height - s(12), fullWidth, s(6));
    const int32_t available = width - s(54);
    // The shares add up to 100 and each is rounded down, so the columns never exceed the available
    // width: 800 gives 240, 120, 104 and 336.
    layout.columns = {available * 30 / 100, available * 15 / 100, available * 13 / 100, available * 42 / 100};
    return layout;
}
