// The main window painted in-process into a 32-bit DIB at 1504 x 1046 (scale 1, so art
// units are pixels) from scripted statuses; pixels are sampled away from any text.
// Then the real window: on a data folder whose lock is taken, display.ini, the menu bar
// and its commands, and files dropped through the registered drop target.
#ifdef _WIN32
#include "ui/main_window_win32.h"
#include "session/session_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/panel_script.h"
#include "tests/ui/window_test_support.h"
#include "tools/ui-driver/file_data_object_win32.h"
#include "ui/artwork_renderer_win32.h"
#include "ui/display_settings_file_win32.h"
#include "ui/media/media_pickers_win32.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"
#include "ui/panels/unattended_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>

using windowtest::PaintTarget;
using windowtest::Rgb;

namespace {

constexpr int32_t kWidth = 1504;
constexpr int32_t kHeight = 1046;
// The viewport at scale 1: (400, 138) to (968, 564); scanlines on rows 138, 141, ...
constexpr int32_t kScreenLeftX = 500;
// The viewport's middle column is x = 684, so x = 500 samples the left half of the guest picture
// and x = 900 the right half. With the frame from runningStatus() that means grey on one side and
// black on the other.
constexpr int32_t kScreenRightX = 900;
// This comes to row 289. Scanlines lie on 138 + 3n, here 288 and 291, so 289 is a row that keeps
// its full brightness, while kScanlineY below is the darkened row 288 next to it.
constexpr int32_t kScreenRowY = 139 + 3 * 50;  // between two scanlines
constexpr int32_t kScanlineY = 138 + 3 * 50;

// Builds the frame the pixel checks are worked out for. The colours are neutral greys, so any tint
// found in a painted picture comes from the display settings and not from the frame.
MachineStatus runningStatus()
{
    MachineStatus status;
    status.running = true;
    // Light grey on the left half, black on the right.
    status.frameWidth = 640;
    status.frameHeight = 200;
    // The pixel count must equal frameWidth x frameHeight, here 128,000. A status that breaks this
    // is not drawn, as FrameWithTheWrongPixelCountIsNotDrawn checks.
    status.framePixels.resize(640 * 200);
    // The remainder i % 640 is the column: pixel 700 is column 60 of the second row and becomes
    // grey, pixel 1000 is column 360 and becomes black.
    for (size_t i = 0; i < status.framePixels.size(); ++i)
        status.framePixels[i] = (i % 640) < 320 ? 0xAAAAAAu : 0u;
    return status;
}

// Paints a MainWindow that is never opened: the status and the settings are handed straight to the
// object and paint() draws into a bitmap. No machine runs and no message loop is needed, so each
// picture depends on nothing but the values the test passed in.
class MainWindowPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GDI+ has to be started before any of its objects can be made, so this comes ahead of the
        // window and its fonts.
        windowtest::ensureGdiplus();
        window = std::make_unique<MainWindow>(testsupport::widePath(testsupport::binaryDir()),
                                              testsupport::widePath(data.path()), L"");
        // These tests do not call open(), so the fonts that paint() needs are created by hand
        // here.
        window->createFonts();
    }

    // Every call paints into the one member bitmap and returns a reference to it, so a second call
    // also changes what an earlier reference shows. A test that compares two pictures must copy
    // its Rgb samples by value before it paints again.
    PaintTarget& paint(const MachineStatus& status)
    {
        window->applyStatus(status);
        window->paint(target.dc(), kWidth, kHeight);
        return target;
    }

    // Members are destroyed in reverse order, so the window goes before the data folder it was
    // given. Keep the folder declared first.
    testsupport::TempDir data;
    std::unique_ptr<MainWindow> window;
    PaintTarget target{kWidth, kHeight};
};

// Green must be strong and stand at least 101 above both other channels. The lit phosphor (27,
// 231, 92) passes; plain grey 0xAA fails at 170, and white fails because its channels are equal.
// The lamps and the phosphor screen are both judged by this test.
bool greenLight(const Rgb& pixel)
{
    return pixel.green > 200 && pixel.green > pixel.red + 100 && pixel.green > pixel.blue + 100;
}

// A plain sum from 0 to 765, not a perceived luminance. It serves to compare the same point in two
// pictures, where a margin of 30 means about 10 per channel.
int brightness(const Rgb& pixel)
{
    return pixel.red + pixel.green + pixel.blue;
}

}  // namespace

// A default status stands for a machine that is still starting. The second half paints a running
// one, which proves that the sampled points do change and that the first checks did not pass
// merely by looking at the wrong place.
TEST_F(MainWindowPaint, StartingShowsNoScreenCoversTheSwitchAndLightsNothing)
{
    MachineStatus starting;
    PaintTarget& shot = paint(starting);
    // Copied now, because the next paint() overwrites the bitmap that shot refers to.
    const Rgb cover = shot.at(320, 900);
    EXPECT_FALSE(greenLight(shot.at(kScreenLeftX, kScreenRowY)));
    EXPECT_FALSE(greenLight(shot.at(1083, 877))) << "power light";

    PaintTarget& running = paint(runningStatus());
    EXPECT_TRUE(greenLight(running.at(1083, 877))) << "power light";
    EXPECT_GT(brightness(running.at(320, 900)), brightness(cover) + 30) << "the switch cover is gone";
}

TEST_F(MainWindowPaint, RunningFrameIsProcessedScaledAndScanlined)
{
    PaintTarget& shot = paint(runningStatus());
    // Grey 0xAA through green phosphor at 100/100: (27, 231, 92).
    const Rgb lit = shot.at(kScreenLeftX, kScreenRowY);
    EXPECT_NEAR(lit.red, 27, 3);
    EXPECT_NEAR(lit.green, 231, 3);
    EXPECT_NEAR(lit.blue, 92, 3);
    // A scanline darkens the row by about 8 percent.
    const Rgb line = shot.at(kScreenLeftX, kScanlineY);
    // Eight percent off 231 leaves about 213, which lies well inside the accepted range of 192 to
    // 222. The range is wide enough to survive rounding but still fails if the line is absent or
    // far too dark.
    EXPECT_LT(line.green, lit.green - 8);
    EXPECT_GT(line.green, lit.green - 40);
    // Black guest pixels are transparent: the monitor glass shows.
    const Rgb glass = shot.at(kScreenRightX, kScreenRowY);
    EXPECT_LT(glass.green, 100);

    // The first three values are brightness, contrast and volume. The two switches after them,
    // green phosphor and scanlines, are off here, so the guest's own colours should arrive
    // unchanged.
    window->applyDisplaySettings({100, 100, 70, false, false, false, true});
    PaintTarget& plain = paint(runningStatus());
    // Sampled on the scanline row on purpose: an unchanged 0xAA there shows in one reading that
    // both the phosphor and the scanlines are off.
    const Rgb grey = plain.at(kScreenLeftX, kScanlineY);
    EXPECT_NEAR(grey.red, 0xAA, 3) << "no phosphor, no scanline";
    EXPECT_NEAR(grey.green, 0xAA, 3);
    EXPECT_NEAR(grey.blue, 0xAA, 3);

    // A bottom-up bitmap gets the same picture.
    PaintTarget bottomUp(kWidth, kHeight, true);
    // No new status is applied, so the window repeats the picture it already holds. It goes into a
    // separate bitmap, which leaves plain intact for the comparison. The points cover the grey
    // screen, the glass, the power light, the switch and the plate.
    window->paint(bottomUp.dc(), kWidth, kHeight);
    for (auto [x, y] : {std::pair{kScreenLeftX, kScanlineY}, std::pair{kScreenRightX, kScreenRowY},
                        std::pair{1083, 877}, std::pair{320, 900}, std::pair{1205, 876}}) {
        EXPECT_EQ(bottomUp.at(x, y).green, plain.at(x, y).green) << x << "," << y;
        EXPECT_EQ(bottomUp.at(x, y).red, plain.at(x, y).red) << x << "," << y;
    }
}

// One status object is painted idle, then again with operation counts for A: and C:. The count of
// B: is left alone, so its light must stay dark and a mix-up between the lights would show.
TEST_F(MainWindowPaint, LightsFollowTheOperationCountsAndPlateAndKnobsAreDrawn)
{
    MachineStatus status = runningStatus();
    PaintTarget& idle = paint(status);
    const Rgb lightAOff = idle.at(401, 882);
    EXPECT_FALSE(greenLight(lightAOff));
    EXPECT_FALSE(greenLight(idle.at(401, 848)));
    // The plate's own colour at its right end, beyond the text.
    const Rgb plate = idle.at(1205, 876);
    EXPECT_NEAR(plate.red, 0x12, 4);
    EXPECT_NEAR(plate.green, 0x18, 4);
    EXPECT_NEAR(plate.blue, 0x19, 4);
    // The pointer's place at brightness 100, kept by value for the comparison after the knob is
    // turned to 50.
    const Rgb pointerUp = idle.at(1115, 426);

    status.drives[0].operationCount = 3;
    status.hardDiskOperations = 9;
    PaintTarget& busy = paint(status);
    EXPECT_TRUE(greenLight(busy.at(401, 882))) << "A: light";
    EXPECT_TRUE(greenLight(busy.at(401, 848))) << "C: light";
    EXPECT_FALSE(greenLight(busy.at(401, 917))) << "B: light";

    window->applyDisplaySettings({50, 100, 70, true, true, false, true});
    PaintTarget& dim = paint(status);
    // Any difference passes, up or down, since the point may change from pointer to knob face or
    // the other way round. The check shows that the pointer moved, not where it went.
    EXPECT_NE(brightness(dim.at(1115, 426)), brightness(pointerUp)) << "the brightness pointer turned away";
}

TEST_F(MainWindowPaint, PausedShowsTheBannerAndTheCover)
{
    MachineStatus status = runningStatus();
    // Sampled before the pause and copied, as the next paint() reuses the same bitmap.
    const Rgb uncovered = paint(status).at(320, 900);
    status.paused = true;
    PaintTarget& shot = paint(status);
    // Banner (412, 476)-(956, 552); title bar (420, 484)-(948, 510); sampled right of the texts.
    const Rgb title = shot.at(930, 497);
    EXPECT_NEAR(title.red, 18, 2);
    EXPECT_NEAR(title.green, 97, 2);
    EXPECT_NEAR(title.blue, 181, 2);
    const Rgb body = shot.at(930, 540);
    EXPECT_NEAR(body.red, 202, 2);
    EXPECT_NEAR(body.green, 193, 2);
    EXPECT_NEAR(body.blue, 171, 2);
    const Rgb edge = shot.at(412, 520);
    EXPECT_NEAR(edge.red, 66, 2);
    EXPECT_LT(brightness(shot.at(320, 900)), brightness(uncovered) - 30) << "the switch cover is back";
    // Row 289 lies far above the banner's top at 476, so the guest picture must still be lit there
    // while the machine is paused.
    EXPECT_TRUE(greenLight(shot.at(kScreenLeftX, kScreenRowY))) << "the screen stays above the banner";
}

TEST_F(MainWindowPaint, FatalErrorShowsTheErrorBoxOverEverything)
{
    MachineStatus status;
    status.fatalError = L"This machine is already open in another window, or its data folder is unavailable.";
    PaintTarget& shot = paint(status);
    // Error box (425, 163)-(943, 539), sampled at its bottom right, clear of the text.
    const Rgb box = shot.at(930, 530);
    EXPECT_NEAR(box.red, 35, 2);
    EXPECT_NEAR(box.green, 25, 2);
    EXPECT_NEAR(box.blue, 25, 2);
    // The box is the viewport drawn in by 25 pixels on each side: 400 + 25 = 425, 138 + 25 = 163,
    // 968 - 25 = 943 and 564 - 25 = 539. The point (410, 150) is inside the viewport but outside
    // the box, so it must not have the box's colour.
    const Rgb outside = shot.at(410, 150);
    EXPECT_FALSE(outside.red == 35 && outside.green == 25) << "the box is inset from the viewport";
}

TEST_F(MainWindowPaint, FrameWithTheWrongPixelCountIsNotDrawn)
{
    MachineStatus bad = runningStatus();
    // That leaves 127,999 pixels for a 640 x 200 frame, one too few. Drawing it by its stated size
    // would read past the end of the vector.
    bad.framePixels.pop_back();
    EXPECT_FALSE(greenLight(paint(bad).at(kScreenLeftX, kScreenRowY))) << "no good frame yet: nothing drawn";

    // Gives the window a good frame to fall back on; the bad one that follows must not replace it.
    paint(runningStatus());
    MachineStatus white = runningStatus();
    std::fill(white.framePixels.begin(), white.framePixels.end(), 0xFFFFFFu);
    white.frameHeight = 100;  // 640 x 100 is not the 128,000 pixels it carries
    PaintTarget& shot = paint(white);
    const Rgb kept = shot.at(kScreenLeftX, kScreenRowY);
    EXPECT_NEAR(kept.green, 231, 3) << "the last good frame stays";
    // This is the check that tells the two frames apart. The kept frame is black on this half, so
    // the glass shows; the all-white frame would have lit it.
    EXPECT_LT(shot.at(kScreenRightX, kScreenRowY).green, 100);
}

// There is nothing to compare here: the test passes when no call crashes. The sizes are a single
// pixel, a client area twice as wide as the artwork, and one far taller than it is wide.
TEST_F(MainWindowPaint, AnySizeDownToOnePixelPaintsWithoutFault)
{
    for (auto [width, height] : {std::pair{1, 1}, std::pair{3008, 1046}, std::pair{200, 900}}) {
        PaintTarget small(width, height);
        window->applyStatus(runningStatus());
        window->paint(small.dc(), width, height);
    }
    // A client area of zero by zero must also return cleanly, with no division by the width or the
    // height on the way.
    window->paint(target.dc(), 0, 0);
}

namespace {

// A real main window on a data folder; closed at the end of the test.
class OpenWindow : public ::testing::Test {
protected:
    // The window is not opened here, so that a test can first take the folder's lock or write
    // display.ini. Each test calls open() itself once its folder is ready.
    void SetUp() override { windowtest::ensureGdiplus(); }

    // Makes and opens a hidden window on the test's data folder. An empty selfTestFolder gives a
    // normal run; any other value switches the window to self-test mode with that folder for its
    // output.
    void open(const std::wstring& selfTestFolder = L"")
    {
        // The first-run hint is a message box of its own; tests that want it clear this.
        if (hintSeen)
            markMediaHintSeen(testsupport::widePath(data.path()));
        // The assignment builds the new window before it destroys an old one. A test that opens
        // several in turn therefore calls window.reset() first, so that two never exist together.
        window = std::make_unique<MainWindow>(testsupport::widePath(testsupport::binaryDir()),
                                              testsupport::widePath(data.path()), selfTestFolder);
        MediaPickers pickers;
        // Stands in for the system's file dialog, which nobody could answer here. It notes the
        // title, runs the test's hook as if the dialog were open, and returns an empty list, so no
        // file is taken.
        pickers.openFiles = [this](HWND, const std::wstring& title, const std::wstring&, bool) {
            pickerTitles.push_back(title);
            if (duringPick)
                duringPick();
            return std::vector<std::wstring>{};
        };
        window->setMediaPickers(std::move(pickers));
        window->open(GetModuleHandleW(nullptr), SW_HIDE);
        // A failed ASSERT returns from this helper only; the test that called open() still goes on
        // to its next line.
        ASSERT_NE(window->window(), nullptr);
    }

    // Ends a test the way a user would and checks exit code 0. It must run while the message loop
    // can still be pumped, since both the status and the close arrive through messages. The script
    // answers up to four panels, and its 120 seconds outlast the 60 and 30 second waits below.
    void close()
    {
        // A machine still starting could fail after the close flush began, and that error
        // would be shown before the window goes: the start is over first. An error shown
        // meanwhile (a machine that failed under a request) is answered.
        windowtest::PanelScript answerErrors(
            std::vector<windowtest::PanelStep>(4, [](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); }),
            std::chrono::seconds(120));
        // On a locked folder no machine ever runs; there the error text ends the wait instead.
        EXPECT_TRUE(
            windowtest::pumpUntil([this] { return window->status().running || !window->status().fatalError.empty(); },
                                  std::chrono::seconds(60)));
        // Posted rather than sent, so that the close is handled inside the pump below, where any
        // panel it opens can be answered as well.
        PostMessageW(window->window(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(windowtest::pumpUntil([this] { return window->window() == nullptr; }, std::chrono::seconds(30)));
        EXPECT_EQ(window->exitCode(), 0);
    }

    bool hintSeen = true;
    std::vector<std::wstring> pickerTitles;
    std::function<void()> duringPick;  // runs inside the file picker while it is open

    // Reads the file itself, not the window's memory of it, so it shows what was really written. A
    // missing key gives an empty string, and tests use that to prove that a value was not written.
    std::wstring ini(const wchar_t* section, const wchar_t* key)
    {
        wchar_t value[64] = {};
        GetPrivateProfileStringW(section, key, L"", value, 64, (data.path() / "display.ini").wstring().c_str());
        return value;
    }

    // Turns the wheel over the middle of a knob. The window finds the knob by the pointer position
    // in the message, so the point must come from the same layout that the current client size
    // gives.
    void wheel(Hotspot spot, int delta)
    {
        // Hotspot values count from 1 and hotspotRect() from 0, hence the minus one.
        const PixelRect rect =
            ArtworkLayout::forClient(client().right, client().bottom).hotspotRect(static_cast<int>(spot) - 1);
        POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(window->window(), &point);
        // Wheel messages carry screen coordinates, unlike other mouse messages, which is why the
        // point was converted. The delta sits in the high word as a signed 16-bit value: -120
        // travels as 0xFF88.
        SendMessageW(window->window(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                     MAKELPARAM(point.x, point.y));
    }

    RECT client()
    {
        RECT rect{};
        GetClientRect(window->window(), &rect);
        return rect;
    }

    // Declared before the window, so that the window is destroyed first and the folder after it.
    testsupport::TempDir data;
    std::unique_ptr<MainWindow> window;
};

struct MenuEntry {
    UINT id;
    const wchar_t* text;
};

// Every command of the bar with its text; 119 and 120 are reached through the bays only.
const MenuEntry kMenuEntries[] = {
    {101, L"&Pause"},
    {102, L"&Reset..."},
    {103, L"&Mute"},
    {104, L"Volume &25%"},
    {105, L"Volume &70%"},
    {106, L"Volume &100%"},
    {108, L"Open &data folder"},
    {109, L"&Third-party notices"},
    {110, L"&Quick start / About"},
    {111, L"E&xit"},
    {112, L"&Manage C:..."},
    {113, L"&Back up C:..."},
    {114, L"&Brightness: next level"},
    {115, L"&Contrast: next level"},
    {116, L"&Green phosphor"},
    {117, L"Original &color"},
    {118, L"CRT &scanlines"},
    {121, L"&Settings..."},
    {122, L"Enable DOS &mouse"},
    {123, L"&8088 - 4.77 MHz (default)"},
    {124, L"&286 - 8 MHz"},
    {125, L"&386 - 33 MHz"},
    {126, L"&486SX - Fast"},
    {2000, L"&Media Manager...\tCtrl+Shift+M"},
    {2001, L"&Mount or Import..."},
    {2003, L"D: CD-ROM support..."},
    {2004, L"A: &Manage floppy...\tCtrl+Shift+A"},
    {2005, L"B: Manage floppy...\tCtrl+Shift+B"},
    {2008, L"&Copy Folder to C:..."},
    {2009, L"Copy Files to C: (EXE, COM, BAT...)..."},
    {2010, L"Install From ZIP..."},
    {2011, L"C: Browse files...\tCtrl+Shift+C"},
    {2012, L"Mount Hard Drive Image..."},
    {2013, L"Create New Hard Drive..."},
    {2014, L"Export C: Files..."},
    {2016, L"Restore C: Drive..."},
    {2018, L"Recent Media..."},
    {2019, L"Clear Recent Media"},
    {2020, L"Restore removable media on startup"},
};

// The window's menu: every entry enabled with its text (101 as given), checked exactly when in `checked`.
void expectMenu(HWND window, const wchar_t* pauseText, const std::vector<UINT>& checked)
{
    // Looks entries up by command id, not by position, so moving an item to another submenu does
    // not fail the test while a changed text, mark or enabled state does.
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    for (const MenuEntry& entry : kMenuEntries) {
        SCOPED_TRACE(entry.id);
        wchar_t text[128] = {};
        GetMenuStringW(menu, entry.id, text, 128, MF_BYCOMMAND);
        EXPECT_EQ(std::wstring(text), entry.id == 101 ? pauseText : entry.text);
        const UINT state = GetMenuState(menu, entry.id, MF_BYCOMMAND);
        // The value -1 means there is no such item. It has every bit set and would read as checked
        // and greyed, so it is ruled out before the flags are looked at.
        ASSERT_NE(state, static_cast<UINT>(-1));
        EXPECT_EQ((state & MF_CHECKED) != 0, std::find(checked.begin(), checked.end(), entry.id) != checked.end());
        EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED), 0u);
    }
    for (UINT absent : {107u, 119u, 120u})
        EXPECT_EQ(GetMenuState(menu, absent, MF_BYCOMMAND), static_cast<UINT>(-1)) << absent;
}

// The id must exist in the menu: for an unknown one GetMenuState returns -1, whose set bits would
// count as checked.
bool menuChecked(HWND window, UINT id)
{
    return (GetMenuState(GetMenu(window), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

}  // namespace

// The test plays the first instance by holding the folder's lock itself. The window must still
// open, show the error and stay usable enough to be closed.
TEST_F(OpenWindow, SecondStartOnALockedFolderShowsTheLockError)
{
    // The lock is held as long as this object lives, so it is taken before open() and kept to the
    // end of the test. Other tests do the same when they want a window without a running machine.
    ExclusiveFile firstStart = lockMachineFolder(data.path());
    open();
    ASSERT_TRUE(
        windowtest::pumpUntil([this] { return !window->status().fatalError.empty(); }, std::chrono::seconds(30)));
    // The message is widened one character at a time, which is correct as long as its text is
    // plain ASCII.
    const std::string expected = kMachineLockedMessage;
    EXPECT_EQ(window->status().fatalError, std::wstring(expected.begin(), expected.end()));
    EXPECT_FALSE(window->status().running);

    // The window is hidden, so its picture is painted into a bitmap. Its client size need not give
    // scale 1, so the sample point is taken from the viewport the window reports.
    PaintTarget shot(client().right, client().bottom);
    window->paint(shot.dc(), shot.width(), shot.height());
    const PixelRect viewport = window->viewportRect();
    const Rgb box = shot.at(viewport.right - 30, viewport.bottom - 30);
    EXPECT_NEAR(box.red, 35, 2);
    EXPECT_NEAR(box.green, 25, 2);
    // The marks of a folder without display.ini: volume 70%, green phosphor, scanlines, DOS mouse,
    // the 8088 processor and the restoring of removable media.
    expectMenu(window->window(), L"&Pause", {105, 116, 118, 122, 123, 2020});
    close();
}

TEST_F(OpenWindow, DisplaySettingsAreClampedOnReadingAndWrittenOnEveryChange)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    const std::wstring path = (data.path() / "display.ini").wstring();
    // One value for each rule of reading: 500 is above the range and becomes 125, 49 is below it
    // and becomes 50, and 2 counts as true for a switch. Scanlines are left out and must come up
    // switched on.
    WritePrivateProfileStringW(L"Display", L"Brightness", L"500", path.c_str());
    WritePrivateProfileStringW(L"Display", L"Contrast", L"49", path.c_str());
    WritePrivateProfileStringW(L"Audio", L"Muted", L"2", path.c_str());
    WritePrivateProfileStringW(L"Display", L"Green", L"0", path.c_str());
    open();
    DisplaySettings settings = window->displaySettings();
    EXPECT_EQ(settings.brightness, 125);
    EXPECT_EQ(settings.contrast, 50);
    EXPECT_TRUE(settings.muted);
    EXPECT_FALSE(settings.greenPhosphor);
    EXPECT_TRUE(settings.scanlines);

    // The knob is already at its limit, yet the turn still writes the file. That replaces the raw
    // 500 with the clamped 125 and the 2 under Muted with 1.
    wheel(Hotspot::BrightnessKnob, 120);
    EXPECT_EQ(window->displaySettings().brightness, 125) << "stays at its maximum";
    EXPECT_EQ(ini(L"Display", L"Brightness"), L"125");
    EXPECT_EQ(ini(L"Audio", L"Muted"), L"1");
    wheel(Hotspot::ContrastKnob, 0);
    EXPECT_EQ(window->displaySettings().contrast, 50) << "a delta of 0 turns down, and stays at the minimum";
    // One notch is worth 5: 125 - 5 = 120.
    wheel(Hotspot::BrightnessKnob, -120);
    EXPECT_EQ(ini(L"Display", L"Brightness"), L"120");
    EXPECT_EQ(ini(L"Input", L"Mouse"), L"1");
    EXPECT_EQ(ini(L"Audio", L"Volume"), L"") << "the knobs do not write the volume";

    // Unlike a turn of a knob, applying a whole set of settings writes the volume too. The
    // scanline switch is stored under the key Effects.
    window->applyDisplaySettings({80, 90, 100, true, false, false, false});
    EXPECT_EQ(ini(L"Audio", L"Volume"), L"100");
    EXPECT_EQ(ini(L"Display", L"Effects"), L"0");
    EXPECT_EQ(ini(L"Input", L"Mouse"), L"0");
    close();
}

TEST_F(OpenWindow, SelfTestModeNeitherReadsNorWritesDisplaySettings)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    testsupport::TempDir output;
    const std::wstring path = (data.path() / "display.ini").wstring();
    WritePrivateProfileStringW(L"Display", L"Brightness", L"60", path.c_str());
    open(testsupport::widePath(output.path()));
    // The file says 60, but a self-test starts from the built-in 100, so its pictures do not
    // depend on a user's settings.
    EXPECT_EQ(window->displaySettings().brightness, 100);
    EXPECT_FALSE(IsWindowVisible(window->window()));
    wheel(Hotspot::BrightnessKnob, -120);
    // The turn works in memory, 100 - 5 = 95, while the file must keep its 60.
    EXPECT_EQ(window->displaySettings().brightness, 95);
    EXPECT_EQ(ini(L"Display", L"Brightness"), L"60");
    close();
}

// Nobody answers a self-test: each panel that would open ends the run at once with its
// text in failure.txt and exit code 1, and no panel shows.
TEST_F(OpenWindow, InSelfTestModeAPanelEndsTheRunWithItsTextInsteadOfOpening)
{
    // One way of reaching a panel and the text its refusal must leave behind. For a message that
    // is the message itself, for a dialog or a picker it is the title.
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> open;
        std::string failure;
    };
    const Case cases[] = {
        {"media message", [](MainWindow& w) { w.mediaView()->showMessage(L"C: is full."); }, "C: is full."},
        {"settings dialog", [](MainWindow& w) { SendMessageW(w.window(), WM_COMMAND, 121, 0); }, "Oxbrin Settings"},
        {"quick start", [](MainWindow& w) { SendMessageW(w.window(), WM_COMMAND, 110, 0); },
         "Oxbrin Free - Quick Start Help"},
        {"file picker", [](MainWindow& w) { chooseOpenFiles(w.window(), L"Copy Files to C:", allFilesFilter(), true); },
         "Copy Files to C:"},
    };
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir output;
        open(testsupport::widePath(output.path()));
        bool shown = false;
        // A safety net: should a panel open after all, it is noted and dismissed with Escape, so
        // the test fails with a clear result and does not hang in the panel's own loop.
        windowtest::PanelScript watch({[&](HWND) {
            shown = true;
            windowtest::postKey(GetFocus(), VK_ESCAPE);
        }});
        c.open(*window);
        // Nobody asks for this close. The refused panel alone must end the run, so close() is not
        // used here.
        ASSERT_TRUE(windowtest::pumpUntil([this] { return window->window() == nullptr; }, std::chrono::seconds(30)));
        EXPECT_FALSE(shown);
        EXPECT_EQ(window->exitCode(), 1);
        std::ifstream in(output.path() / "failure.txt", std::ios::binary);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, c.failure);
        // The refusal of panels lasts as long as the window object, not just its handle, so the
        // object is destroyed before the last check and before the next case opens a new window.
        window.reset();
        EXPECT_FALSE(refusePanel(L"after the window")) << "panels open again once the window is gone";
    }
}

TEST_F(OpenWindow, MenuCommandsPauseTurnTheKnobAndTheMarksFollowTheStatus)
{
    open();
    HWND hwnd = window->window();
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(30)));
    expectMenu(hwnd, L"&Pause", {105, 116, 118, 122, 123, 2020});

    // Sending the command returns before the machine has paused. The new status comes back later
    // through the message loop, so the test pumps for it and looks at the menu only then.
    SendMessageW(hwnd, WM_COMMAND, 101, 0);
    EXPECT_TRUE(windowtest::pumpUntil([this] { return window->status().paused; }, std::chrono::seconds(30)));
    expectMenu(hwnd, L"&Resume", {105, 116, 118, 122, 123, 2020});

    SendMessageW(hwnd, WM_COMMAND, 104, 0);
    // Both marks are checked, because the four volume entries act as a group: the new mark must
    // appear and the old one at 70% must go.
    EXPECT_TRUE(windowtest::pumpUntil([&] { return menuChecked(hwnd, 104) && !menuChecked(hwnd, 105); },
                                      std::chrono::seconds(30)))
        << "the volume mark follows the machine's status";
    EXPECT_EQ(ini(L"Audio", L"Volume"), L"25");

    // The command steps up through fixed levels and wraps round: from the starting 100 to 125,
    // then from the highest level back to 50.
    SendMessageW(hwnd, WM_COMMAND, 114, 0);
    EXPECT_EQ(window->displaySettings().brightness, 125);
    SendMessageW(hwnd, WM_COMMAND, 114, 0);
    EXPECT_EQ(window->displaySettings().brightness, 50);
    EXPECT_EQ(ini(L"Display", L"Brightness"), L"50");

    SendMessageW(hwnd, WM_COMMAND, 2004, 0);
    ASSERT_NE(window->mediaView()->window(), nullptr) << "A: Manage floppy opens the Drives and Media window";
    EXPECT_TRUE(IsWindowVisible(window->mediaView()->window()->hwnd()));
    EXPECT_EQ(window->mediaManager()->currentDrive(), 0);
    // The picker returns no files, so nothing is copied. Its title is enough to show that the
    // command took the right path.
    SendMessageW(hwnd, WM_COMMAND, 2009, 0);
    EXPECT_EQ(pickerTitles, std::vector<std::wstring>{L"Copy files to C: - select EXE, COM, BAT, or any files"})
        << "menu media commands reach the media manager";
    close();
}

TEST_F(OpenWindow, FilesDroppedOnTheADriveBayReachTheMediaManagerWithTheirZone)
{
    // Registering a drop target requires OLE on this thread. The inner block makes sure that the
    // data object is gone and the window closed before OleUninitialize().
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    {
        ExclusiveFile noMachine = lockMachineFolder(data.path());
        open();
        // What OLE calls during a drag: the target registered for the window.
        auto* target = static_cast<IDropTarget*>(GetPropW(window->window(), L"OleDropTargetInterface"));
        ASSERT_NE(target, nullptr);
        const PixelRect bay = ArtworkLayout::forClient(client().right, client().bottom)
                                  .hotspotRect(static_cast<int>(Hotspot::DriveABay) - 1);
        POINT point{(bay.left + bay.right) / 2, (bay.top + bay.bottom) / 2};
        ClientToScreen(window->window(), &point);
        const std::vector<std::wstring> paths{L"C:\\disks\\game.img", L"C:\\disks\\more.img"};
        windowtest::TestDataObject files(CF_HDROP, windowtest::dropFiles(paths));

        // The value goes in as what the source allows and comes back as what the target chose.
        // Move is offered as well, and the target must answer with copy alone.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->DragEnter(&files, MK_LBUTTON, {point.x, point.y}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(window->dropZone(), DropZone::DriveA);

        // DragEnter has overwritten the variable with its answer, so the offer is set up again for
        // the drop.
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->Drop(&files, 0, {point.x, point.y}, &effect), S_OK);
        EXPECT_EQ(window->dropZone(), DropZone::None) << "the overlay goes with the drop";
        EXPECT_EQ(windowtest::activePanel(), nullptr) << "handed on after the drag loop";
        // Made after the drop, which is early enough: the panel can open only once the pump below
        // handles the message that the drop left behind.
        std::wstring shown;
        windowtest::PanelScript script({[&](HWND panel) {
            shown = getWindowText(GetDlgItem(panel, kChoiceTextId));
            PostMessageW(panel, WM_CLOSE, 0, 0);
        }});
        EXPECT_TRUE(windowtest::pumpUntil([&] { return script.finished(); }, std::chrono::seconds(10)));
        EXPECT_EQ(shown, L"Drop one floppy image at a time.") << "two files on the A: bay";
        close();
    }
    OleUninitialize();
}

TEST_F(OpenWindow, DraggingOverTheADriveBayShowsTheOverlayOnTheDisplay)
{
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    {
        open();
        HWND hwnd = window->window();
        ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(30)));
        // This test reads the real display, so the window has to be visible. SW_SHOWNA shows it
        // without taking the activation.
        ShowWindow(hwnd, SW_SHOWNA);
        auto* target = static_cast<IDropTarget*>(GetPropW(hwnd, L"OleDropTargetInterface"));
        ASSERT_NE(target, nullptr);
        const RECT area = client();
        const PixelRect bay =
            ArtworkLayout::forClient(area.right, area.bottom).hotspotRect(static_cast<int>(Hotspot::DriveABay) - 1);
        POINT point{(bay.left + bay.right) / 2, (bay.top + bay.bottom) / 2};
        ClientToScreen(hwnd, &point);
        windowtest::TestDataObject files(CF_HDROP, windowtest::dropFiles({L"C:\\disks\\game.img"}));
        const int32_t edgeY = (bay.top + bay.bottom) / 2;
        // Allows 8 steps per channel, as the overlay is blended over artwork and read back from
        // the screen.
        const auto isColour = [](const Rgb& pixel, int red, int green, int blue) {
            return std::abs(pixel.red - red) <= 8 && std::abs(pixel.green - green) <= 8 &&
                   std::abs(pixel.blue - blue) <= 8;
        };
        // The bay's left edge in the overlay's frame colour, the strip at its top dark green.
        const auto overlayShown = [&](PaintTarget& shot) {
            return isColour(shot.at(bay.left, edgeY), 109, 213, 169) &&
                   isColour(shot.at(bay.left + 3, bay.top + 2), 25, 49, 39);
        };

        DWORD effect = DROPEFFECT_COPY;
        ASSERT_EQ(target->DragEnter(&files, MK_LBUTTON, {point.x, point.y}, &effect), S_OK);
        PaintTarget shot(area.right, area.bottom);
        // The overlay needs a few timer ticks or paints to reach the display, so the check is
        // repeated. UpdateWindow forces a waiting paint through, and a capture that fails counts
        // as not yet.
        EXPECT_TRUE(windowtest::pumpUntil(
            [&] {
                UpdateWindow(hwnd);
                return shot.capture(hwnd) && overlayShown(shot);
            },
            std::chrono::seconds(10)))
            << "no overlay over the A: bay";
        // Saved even if the wait above failed, so that a picture of the failure is left behind.
        EXPECT_TRUE(shot.savePng(windowtest::artifactsDir() / "drop-overlay.png"));

        EXPECT_EQ(target->DragLeave(), S_OK);
        EXPECT_TRUE(windowtest::pumpUntil(
            [&] {
                UpdateWindow(hwnd);
                // The capture must succeed here too; otherwise a failed one would pass for an
                // overlay that has gone.
                return shot.capture(hwnd) && !overlayShown(shot);
            },
            std::chrono::seconds(10)))
            << "the overlay stays after the drag left";
        close();
    }
    OleUninitialize();
}
TEST_F(OpenWindow, RestartQuestionsAreChoicePanelsOverADisabledWindow)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    open();
    HWND hwnd = window->window();
    struct Question {
        UINT command;
        const wchar_t* title;
        const wchar_t* choice;
    };
    // The two commands that would restart the guest: Reset, and a change to the 286 while the 8088
    // is the one in use.
    for (const Question& q : {Question{102, L"Reset machine", L"Restart the PC"},
                              Question{124, L"Change processor", L"Change processor and restart"}}) {
        SCOPED_TRACE(q.command);
        bool asked = false;
        // The script has to exist before the command is sent. SendMessage does not return until
        // the panel is closed, so nothing after that line could answer it.
        windowtest::PanelScript script({[&](HWND panel) {
            asked = true;
            EXPECT_EQ(GetWindow(panel, GW_OWNER), hwnd);
            EXPECT_EQ(getWindowText(panel), q.title);
            EXPECT_EQ(getWindowText(GetDlgItem(panel, 1)), q.choice);
            EXPECT_FALSE(IsWindowEnabled(hwnd)) << "no menus, clicks or drops under the panel";
            // Escape declines the question, so nothing is restarted and the loop can go on with
            // the same window.
            windowtest::postKey(GetFocus(), VK_ESCAPE);
        }});
        SendMessageW(hwnd, WM_COMMAND, q.command, 0);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(IsWindowEnabled(hwnd));
    }
    close();
}

TEST_F(OpenWindow, AltF4ClosesBeforeTheKeyMessageReturns)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    open();
    // The key message as Windows would send it: repeat count 1, scan code 0x3E for F4 in bits 16
    // to 23, and bit 29 set because Alt is held.
    const LPARAM altDown = 1 | (0x3EL << 16) | (1L << 29);
    // With the start already over and failed, there is no machine whose drives need flushing, so
    // the close can finish within the one message.
    ASSERT_TRUE(
        windowtest::pumpUntil([this] { return !window->status().fatalError.empty(); }, std::chrono::seconds(30)));
    SendMessageW(window->window(), WM_SYSKEYDOWN, VK_F4, altDown);
    EXPECT_EQ(window->window(), nullptr) << "the close was only posted";
    EXPECT_EQ(window->exitCode(), 0);
    MSG quit{};
    // Removed as well as looked for, since a quit message left on this thread would end the next
    // message loop that runs on it.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop is told to end";
}
TEST_F(OpenWindow, ViewSettingsAndHelpQuickStartOpenTheirPanels)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    open();
    HWND hwnd = window->window();
    windowtest::PanelScript settings({[&](HWND panel) {
        EXPECT_EQ(getWindowText(panel), L"Oxbrin Settings");
        EXPECT_EQ(GetWindow(panel, GW_OWNER), hwnd);
        HWND brightness = GetDlgItem(panel, 101);
        // CB_SETCURSEL changes the box without telling its parent. The CBN_SELCHANGE that a user's
        // choice would cause is therefore sent by hand on the next line.
        SendMessageW(brightness, CB_SETCURSEL, 2, 0);
        SendMessageW(panel, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), reinterpret_cast<LPARAM>(brightness));
        SendMessageW(GetDlgItem(panel, 1), BM_CLICK, 0, 0);
    }});
    SendMessageW(hwnd, WM_COMMAND, 121, 0);
    EXPECT_TRUE(settings.finished());
    EXPECT_EQ(window->displaySettings().brightness, 60);
    EXPECT_EQ(ini(L"Display", L"Brightness"), L"60");

    windowtest::PanelScript help({[&](HWND panel) {
        EXPECT_EQ(getWindowText(panel), L"Oxbrin Free - Quick Start Help");
        windowtest::postKey(GetFocus(), VK_ESCAPE);
    }});
    SendMessageW(hwnd, WM_COMMAND, 110, 0);
    EXPECT_TRUE(help.finished());
    close();
}
TEST_F(OpenWindow, CtrlShiftDriveKeysAndTheBayCommandsOpenTheMediaWindowOnTheirDrive)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    open();
    HWND hwnd = window->window();
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // SendMessage does not update the keyboard state, so the modifiers are set in this thread's
    // key table. 0x80 is the bit that means held down; the left-hand keys are set along with the
    // general ones.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(hwnd, WM_KEYDOWN, 'B', 1 | (0x30L << 16));
    // Released at once, so that the plain A sent below is not taken for Ctrl+Shift+A.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);
    ASSERT_NE(window->mediaView()->window(), nullptr) << "Ctrl+Shift+B opens the Drives and Media window";
    EXPECT_TRUE(window->mediaView()->window()->visible());
    EXPECT_EQ(window->mediaManager()->currentDrive(), 1);
    SendMessageW(hwnd, WM_KEYDOWN, 'A', 1 | (0x1EL << 16));
    EXPECT_EQ(window->mediaManager()->currentDrive(), 1) << "A without Ctrl+Shift is a key for the guest";

    // Drives are numbered 0 for A:, 1 for B: and 2 for C:. The order makes each command change the
    // current drive, starting from 1, so none can pass on what the one before it left.
    for (const auto& [command, drive] : std::vector<std::pair<UINT, int32_t>>{{119, 0}, {120, 1}, {112, 2}}) {
        // The media window is closed each time, so being visible afterwards proves that the
        // command opened it again.
        SendMessageW(window->mediaView()->window()->hwnd(), WM_CLOSE, 0, 0);
        SendMessageW(hwnd, WM_COMMAND, command, 0);
        EXPECT_TRUE(window->mediaView()->window()->visible()) << command;
        EXPECT_EQ(window->mediaManager()->currentDrive(), drive) << command;
    }
    close();
}

TEST_F(OpenWindow, CtrlPressedUnderAPanelNeverReachesTheGuest)
{
    open();
    HWND hwnd = window->window();
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(30)));
    // SendInput delivers to whichever window has the focus, so this one must be shown and in front
    // before the keys can mean anything.
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    // Uses real input rather than messages, because the check is about the state of the keyboard
    // and not only about what arrives in the queue.
    const auto ctrl = [](bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_LCONTROL;
        input.ki.wScan = 0x1D;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof(input));
    };
    // The condition is never true, so this just runs the message loop for 200 ms. Focus changes
    // settle before the count of delivered keys is taken.
    windowtest::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    const uint64_t before = window->status().keysDelivered;
    bool held = false;
    // Each step a timer period apart, so the window's ticks run while Ctrl is down.
    // The panel takes the focus first: a focus change resyncs Wine's key state from X.
    std::vector<windowtest::PanelStep> steps{[](HWND panel) { SetForegroundWindow(panel); }, [](HWND) {},
                                             [&](HWND) { ctrl(true); }};
    // Stays true once Ctrl has been seen down in any of the 15 steps. Without this proof the test
    // would also pass on a machine where the injected key never arrived.
    for (int i = 0; i < 15; ++i)
        steps.push_back([&](HWND) { held = held || (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; });
    steps.push_back([&](HWND) { ctrl(false); });
    steps.push_back([](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); });
    windowtest::PanelScript script(std::move(steps));
    showChoicePanel(hwnd, L"Question", L"Ctrl is held here.", {{1, L"OK"}});
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(held) << "the keyboard never reported Ctrl down";
    // Gives a late key time to be delivered before the count is compared. The release of Ctrl
    // counts as well, so the number must be exactly the same.
    windowtest::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(window->status().keysDelivered, before) << "Ctrl reached the guest from under the panel";
    close();
}
TEST_F(OpenWindow, FilesDroppedUnderARunningPanelAreRefused)
{
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    {
        ExclusiveFile noMachine = lockMachineFolder(data.path());
        open();
        HWND hwnd = window->window();
        auto* target = static_cast<IDropTarget*>(GetPropW(hwnd, L"OleDropTargetInterface"));
        ASSERT_NE(target, nullptr);
        const PixelRect bay = ArtworkLayout::forClient(client().right, client().bottom)
                                  .hotspotRect(static_cast<int>(Hotspot::DriveABay) - 1);
        POINT point{(bay.left + bay.right) / 2, (bay.top + bay.bottom) / 2};
        ClientToScreen(hwnd, &point);
        windowtest::TestDataObject files(CF_HDROP, windowtest::dropFiles({L"C:\\disks\\game.img"}));
        // Starts with a value other than None, so the check below can pass only if the script
        // really read the zone.
        DropZone shown = DropZone::Screen;
        // The drag is played from inside the panel's own loop, the moment at which a drop could
        // slip in beneath it. The second step then closes the panel.
        windowtest::PanelScript script({[&](HWND) {
                                            DWORD effect = DROPEFFECT_COPY;
                                            target->DragEnter(&files, MK_LBUTTON, {point.x, point.y}, &effect);
                                            shown = window->dropZone();
                                            effect = DROPEFFECT_COPY;
                                            target->Drop(&files, 0, {point.x, point.y}, &effect);
                                        },
                                        [](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); }});
        showMessagePanel(hwnd, L"Oxbrin Media", L"Busy.");
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shown, DropZone::None) << "no drop overlay under a panel";
        // Watches for a panel that should not come: a drop that had been taken would be handed on
        // later and open one within the 200 ms of pumping.
        windowtest::PanelScript none({[](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); }});
        windowtest::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_FALSE(none.finished()) << "the drop under the panel was not taken";
        close();
    }
    OleUninitialize();
}
TEST_F(OpenWindow, CloseFlushesTheDrivesBeforeTheWindowGoes)
{
    open();
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(60)));
    // Sent, so that the state can be examined right after the close was handled: the window is
    // still there, the manager is closing, and the flush request is waiting. The window goes only
    // once the pump lets that request finish.
    SendMessageW(window->window(), WM_CLOSE, 0, 0);
    ASSERT_NE(window->window(), nullptr) << "closed before the flush";
    ASSERT_NE(window->mediaManager(), nullptr);
    EXPECT_TRUE(window->mediaManager()->closing());
    EXPECT_EQ(window->mediaManager()->pendingRequest().kind, MediaRequestKind::FlushDrives);
    EXPECT_TRUE(windowtest::pumpUntil([this] { return window->window() == nullptr; }, std::chrono::seconds(30)));
    EXPECT_EQ(window->exitCode(), 0);
}
TEST_F(OpenWindow, AConflictQuestionFromAnotherThreadIsAskedOnAPanelAndAnswered)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    open();
    MediaManager* manager = window->mediaManager();
    ASSERT_NE(manager, nullptr);
    // Fetched on the window's thread and then called from a worker. The call blocks the worker
    // until this thread has shown the panel and got an answer, so this thread must pump and not
    // wait on the future.
    auto callback = manager->conflictCallback();
    std::wstring text;
    windowtest::PanelScript script({[&](HWND panel) {
        wchar_t title[64] = {};
        GetWindowTextW(panel, title, 64);
        EXPECT_STREQ(title, L"An item already exists on C:");
        text = getWindowText(GetDlgItem(panel, kChoiceTextId));
        // Ticks the box that keeps the answer for later conflicts, then presses the button for
        // merging. The script has a single step, so the question about SAVES must be answered
        // without a second panel.
        SendMessageW(GetDlgItem(panel, kChoiceCheckBoxId), BM_CLICK, 0, 0);
        SendMessageW(GetDlgItem(panel, 102), BM_CLICK, 0, 0);
    }});
    auto worker = std::async(std::launch::async, [callback] {
        std::vector<ConflictPolicy> answers{callback("KEEN")};
        answers.push_back(callback("SAVES"));
        return answers;
    });
    // A wait of zero seconds only asks whether the worker is done, which leaves the thread free to
    // run the panel.
    EXPECT_TRUE(
        windowtest::pumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              std::chrono::seconds(30)));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(text, L"An item with this DOS name already exists: KEEN\r\nChoose what to do with this item.");
    EXPECT_EQ(worker.get(), (std::vector<ConflictPolicy>{ConflictPolicy::Merge, ConflictPolicy::Merge}))
        << "the second answer was remembered";
    close();
}
TEST_F(OpenWindow, AConflictQuestionAfterTheWindowIsGoneIsCancelledAtOnce)
{
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    open();
    // Kept beyond the window's life, as a copy still running on a worker would keep it.
    auto callback = window->mediaManager()->conflictCallback();
    close();
    auto worker = std::async(std::launch::async, [callback] { return callback("KEEN"); });
    // Nothing pumps messages here, so the callback must answer by itself. If it still tried to ask
    // the window's thread, this wait would run out.
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(worker.get(), ConflictPolicy::Cancel);
}

// Under a file picker the main window is disabled like under a panel, and a close that
// still reaches it waits for nothing: no flush starts beneath the picker.
TEST_F(OpenWindow, TheMainWindowTakesNoCloseUnderAFilePicker)
{
    open();
    HWND hwnd = window->window();
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(60)));
    // Both start as true, so the checks below hold only if the hook ran under the picker and
    // changed them.
    bool enabledUnderPicker = true;
    bool closingUnderPicker = true;
    duringPick = [&] {
        enabledUnderPicker = IsWindowEnabled(hwnd) != FALSE;
        // The window is disabled, but a message sent straight to it still arrives. It must be
        // dropped without starting the flush.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        closingUnderPicker = window->mediaManager()->closing();
    };
    SendMessageW(hwnd, WM_COMMAND, 2009, 0);
    ASSERT_EQ(pickerTitles.size(), 1u);
    EXPECT_FALSE(enabledUnderPicker);
    EXPECT_FALSE(closingUnderPicker) << "the close started a flush under the picker";
    EXPECT_EQ(window->window(), hwnd);
    EXPECT_TRUE(IsWindowEnabled(hwnd));
    close();
}

// Two closes queued while a media request runs: the second reaches the window under the
// refusal of the first and is dropped.
TEST_F(OpenWindow, ClosingTwiceWhileAMediaRequestRunsShowsOneRefusal)
{
    open();
    HWND hwnd = window->window();
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(60)));
    // Listing a folder is a harmless request that keeps the media manager busy while the closes
    // arrive.
    MediaRequest listing;
    listing.kind = MediaRequestKind::ListFolder;
    listing.dosPath = "C:\\";
    ASSERT_TRUE(window->mediaManager()->startOperation(listing));
    int panelsShown = 0;
    std::wstring text;
    // Counts the visible panels of this thread while the first refusal is open. The enumeration
    // callback cannot capture, so the counter is passed through the LPARAM.
    windowtest::PanelScript script({[&](HWND panel) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND candidate, LPARAM count) -> BOOL {
                wchar_t name[32] = {};
                GetClassNameW(candidate, name, 32);
                if (std::wstring(name) == kPanelClass && IsWindowVisible(candidate))
                    ++*reinterpret_cast<int*>(count);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&panelsShown));
        text = getWindowText(GetDlgItem(panel, kChoiceTextId));
        PostMessageW(panel, WM_CLOSE, 0, 0);
    }});
    // Both are in the queue before anything is handled. The first opens the refusal, and the loop
    // of that panel then takes out the second, which must not open another.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(windowtest::pumpUntil([&] { return script.finished() && windowtest::activePanel() == nullptr; },
                                      std::chrono::seconds(30)));
    EXPECT_EQ(panelsShown, 1);
    EXPECT_EQ(text, mediamanagertext::kBusyClosing);
    EXPECT_EQ(window->window(), hwnd) << "a refused close leaves the window open";
    close();
}

TEST_F(OpenWindow, CloseWithoutSavingStopsTheMachineAndSessionLogRecordsIt)
{
    open();
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->status().running; }, std::chrono::seconds(60)));
    // Posts the choice itself, so the test does not have to provoke a failed flush and answer its
    // question first.
    PostMessageW(window->window(), static_cast<UINT>(AppMessage::FinishClose), kCloseWithoutSaving, 0);
    ASSERT_TRUE(windowtest::pumpUntil([this] { return window->window() == nullptr; }, std::chrono::seconds(30)));
    std::ifstream in(data.path() / "session.log", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    const size_t choice = log.find("{\"event\":\"close-without-saving\"}");
    ASSERT_NE(choice, std::string::npos) << log;
    // The search starts at the choice, so a stop line counts only if it was written after it.
    EXPECT_NE(log.find("{\"event\":\"stop\"", choice), std::string::npos) << "then the normal stop line";
}
#endif
