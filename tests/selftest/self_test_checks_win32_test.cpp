// The self-test's checks against the real main window in self-test mode (on a data
// folder whose lock is taken, so no machine runs and statuses are set by hand), and the
// menu reader on small fake menus with the Processor menu's faults.
#ifdef _WIN32
#include "selftest/self_test_checks_win32.h"
#include "selftest/guest_frame.h"
#include "selftest/menu_checks.h"
#include "selftest/menu_reader_win32.h"
#include "selftest/self_test_failure.h"
#include "selftest/window_geometry.h"
#include "session/session_files.h"
#include "tests/selftest/check_failure.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/window_test_support.h"
#include "ui/main_window_win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A guest frame of 640 x 200: black, with a block of grey "text" at the top left.
MachineStatus statusWithFrame(size_t litPixels)
{
    // The lit block is 200 pixels wide and fills row by row: 2000 lit pixels cover columns 0 to
    // 199 of rows 0 to 9. litPixels may be at most 40,000 (200 rows of 200); beyond that the index
    // runs past the frame.
    MachineStatus status;
    status.running = true;
    status.frameWidth = 640;
    status.frameHeight = 200;
    status.framePixels.assign(640 * 200, 0);
    for (size_t i = 0; i < litPixels; ++i)
        status.framePixels[(i / 200) * 640 + i % 200] = 0xAAAAAAu;
    return status;
}

// WM_COMMAND ids that reach the window, recorded by a subclass in front of its procedure.
std::vector<UINT> g_commands;
// The window's own procedure, to which recordCommands passes each message. There is one slot for
// the whole process, so just one window can be recorded at a time.
WNDPROC g_original = nullptr;
// Records and then forwards, so a recorded command still takes effect in the window. The low word
// of wParam is the id; the high word, which tells a menu from an accelerator, is dropped.
LRESULT CALLBACK recordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_commands.push_back(LOWORD(wParam));
    return CallWindowProcW(g_original, window, message, wParam, lParam);
}

// Each test gets a real but hidden window and sets the guest's state through applyStatus. The
// fixture waits for the machine's failure first, so the statuses a test applies are not overtaken
// by it.
class SelfTestWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowtest::ensureGdiplus();
        window = std::make_unique<MainWindow>(testsupport::widePath(testsupport::binaryDir()),
                                              testsupport::widePath(data.path()), testsupport::widePath(run.path()));
        window->open(GetModuleHandleW(nullptr), SW_HIDE);
        ASSERT_NE(window->window(), nullptr);
        // The machine thread ends at once on the taken lock; later ticks change nothing.
        ASSERT_TRUE(windowtest::pumpUntil([this] { return !window->status().fatalError.empty(); }, 30s));
        checks = std::make_unique<SelfTestChecks>(*window);
    }

    // Closes by a posted WM_CLOSE, so the window goes through its own shutdown while messages are
    // pumped. GoogleTest calls this even after a failed assertion in SetUp, hence the test for a
    // window that was not created. The exit code must be 0 although the machine thread ended with
    // a fatal error.
    void TearDown() override
    {
        if (window->window() != nullptr) {
            PostMessageW(window->window(), WM_CLOSE, 0, 0);
            EXPECT_TRUE(windowtest::pumpUntil([this] { return window->window() == nullptr; }, 30s));
        }
        EXPECT_EQ(window->exitCode(), 0);
    }

    // A client rectangle starts at 0,0, so right and bottom serve below as width and height.
    RECT client() const
    {
        RECT rect{};
        GetClientRect(window->window(), &rect);
        return rect;
    }

    // Member order matters: destruction runs backwards, so the checks go before the window they
    // refer to, then the lock, and last the folders, once the lock file in data is no longer held.
    testsupport::TempDir data;
    testsupport::TempDir run;
    ExclusiveFile noMachine = lockMachineFolder(data.path());
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SelfTestChecks> checks;
};

// Three guest frames go through the same capture: none lit, one pixel short of the limit, and 2000
// lit. The last must stay at or above kMinLitGuestPixels for the success half to mean anything.
TEST_F(SelfTestWindow, CaptureIsJudgedByTheGuestFrameWhereTheGlassWouldHideABlankScreen)
{
    const fs::path file = run / "window.bmp";
    window->applyStatus(statusWithFrame(0));
    // What the window paints for a black screen: the monitor glass, far from black.
    windowtest::PaintTarget shot(client().right, client().bottom);
    window->paint(shot.dc(), shot.width(), shot.height());
    const PixelRect viewport = window->viewportRect();
    int paintedLit = 0;
    for (int32_t y = viewport.top; y < viewport.bottom; ++y) {
        for (int32_t x = viewport.left; x < viewport.right; ++x) {
            const windowtest::Rgb pixel = shot.at(x, y);
            // A pixel counts as lit when any channel is above zero, which is the test that the
            // painted glass would pass by itself.
            paintedLit += pixel.red + pixel.green + pixel.blue > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(paintedLit, 1000) << "the painted viewport is lit even for a black guest screen";
    EXPECT_EQ(checkFailure([&] { checks->captureWindowBitmap(file); }), kCaptureBlank);
    // The frame is judged before anything is written, so a refused capture leaves no file behind.
    EXPECT_FALSE(fs::exists(file));

    // One pixel under the limit still counts as blank, which pins the boundary from below.
    window->applyStatus(statusWithFrame(kMinLitGuestPixels - 1));
    EXPECT_EQ(checkFailure([&] { checks->captureWindowBitmap(file); }), kCaptureBlank);

    window->applyStatus(statusWithFrame(2000));
    ASSERT_EQ(checkFailure([&] { checks->captureWindowBitmap(file); }), "");
    const auto bytes = testsupport::readFile(file);
    const int32_t width = client().right;
    const int32_t height = client().bottom;
    // Four bytes per pixel need no row padding, so the size is exactly the pixels plus 54 bytes of
    // headers. The cast comes first so that the product is computed in size_t.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(width) * height * 4 + 54);
    int32_t header[2] = {};
    // Width and height are neighbouring 32-bit fields at offsets 18 and 22, so one copy fetches
    // both.
    std::memcpy(header, bytes.data() + 18, sizeof header);
    EXPECT_EQ(header[0], width);
    EXPECT_EQ(header[1], -height);
    // The file holds what the window paints: a lit screen pixel and the artwork.
    windowtest::PaintTarget lit(width, height);
    window->paint(lit.dc(), width, height);
    for (auto [x, y] : {std::pair{viewport.left + 5, viewport.top + 5}, std::pair{width / 2, height - 5}}) {
        // Rows run from the top, so y is used unflipped, and a pixel's bytes are blue, green, red.
        // With a width of 800, the pixel at 5,1 would start at 54 + 805 * 4 = 3274.
        const size_t at = 54 + (static_cast<size_t>(y) * width + x) * 4;
        EXPECT_EQ(bytes[at + 2], lit.at(x, y).red) << x << "," << y;
        EXPECT_EQ(bytes[at + 1], lit.at(x, y).green) << x << "," << y;
        EXPECT_EQ(bytes[at], lit.at(x, y).blue) << x << "," << y;
    }
}

// An id of 0 checks the menu and sends nothing; another id is sent once the whole menu has passed.
// The subclass goes in before the first check so that a stray command would be seen, and comes off
// at the end.
TEST_F(SelfTestWindow, ProcessorMenuCheckReadsTheLiveMenuAndSendsOnlyAfterItPasses)
{
    g_commands.clear();
    g_original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordCommands)));
    EXPECT_EQ(checkFailure([&] { checks->checkProcessorMenu(0); }), "");
    EXPECT_TRUE(g_commands.empty());

    // Greys the 386 while the 286 is the one asked for: a fault in any of the four items blocks
    // the choice, not just one in the chosen item.
    EnableMenuItem(window->menuBar(), 125, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_EQ(checkFailure([&] { checks->checkProcessorMenu(124); }), kProcessorChoiceWrong);
    EXPECT_TRUE(g_commands.empty()) << "nothing is chosen through a menu that failed";
    EnableMenuItem(window->menuBar(), 125, MF_BYCOMMAND | MF_ENABLED);

    EXPECT_EQ(checkFailure([&] { checks->checkProcessorMenu(125); }), "");
    // The test pumps no messages after the call, so the command must have arrived by the time the
    // check returns. The braces make a list of one element, 125, not 125 elements.
    EXPECT_EQ(g_commands, std::vector<UINT>{125});
    SetWindowLongPtrW(window->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
}

// Each fault is put in by itself and undone before the next, so a failure can be laid to the one
// change just made. The sizing check must also leave the window unmaximised.
TEST_F(SelfTestWindow, ChromeAndSizingHoldAndEachLossFails)
{
    HWND hwnd = window->window();
    EXPECT_EQ(checkFailure([&] { checks->checkWindowSizing(); }), "");
    EXPECT_FALSE(IsZoomed(hwnd));

    // SetMenu with null detaches the bar without destroying it, which is why the same handle can
    // be attached again below.
    SetMenu(hwnd, nullptr);
    EXPECT_EQ(checkFailure([&] { checks->checkWindowChrome(); }), kChromeLost) << "no menu bar";
    SetMenu(hwnd, window->menuBar());
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // The flag is widened before it is inverted, so clearing it leaves the other bits of the style
    // alone.
    SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX));
    EXPECT_EQ(checkFailure([&] { checks->checkWindowChrome(); }), kChromeLost) << "no maximise box";
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    EXPECT_EQ(checkFailure([&] { checks->checkWindowChrome(); }), "");

    HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING, 140, L"&Full screen");
    // Id 140 is an ordinary number and the menu is a new one at the end of the bar, so the item
    // has to be found by its label, wherever it hangs.
    AppendMenuW(window->menuBar(), MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&Extra");
    EXPECT_EQ(checkFailure([&] { checks->checkWindowSizing(); }), kFullscreenItemRemains);
    // Removes the added menu by position, as a popup has no command id here. DeleteMenu also
    // destroys the popup, so view needs no DestroyMenu.
    DeleteMenu(window->menuBar(), GetMenuItemCount(window->menuBar()) - 1, MF_BYPOSITION);
}

// With the client width different from the canvas, a click lands only if the hotspot is scaled to
// the window. One click gives 125 and two give 150, which fits a start of 100 and steps of 25.
// Drives count from 0, so bay B is drive 1.
TEST_F(SelfTestWindow, HotspotClicksReachTheirCommandsAtTheWindowsOwnSize)
{
    ASSERT_NE(client().right, 1504) << "a size other than the canvas";
    checks->clickHotspot(Hotspot::BrightnessKnob);
    EXPECT_EQ(window->displaySettings().brightness, 125);
    checks->clickHotspot(Hotspot::ContrastKnob);
    checks->clickHotspot(Hotspot::ContrastKnob);
    EXPECT_EQ(window->displaySettings().contrast, 150);
    checks->clickHotspot(Hotspot::DriveBBay);
    ASSERT_NE(window->mediaView()->window(), nullptr);
    EXPECT_TRUE(IsWindowVisible(window->mediaView()->window()->hwnd()));
    EXPECT_EQ(window->mediaManager()->currentDrive(), 1);
}

// Fake menus as Windows holds them: a bar with Machine > Processor, built by hand.
class FakeMenu {
public:
    // The popups are attached first and filled afterwards, which works because a menu item refers
    // to the live popup. The radio mark goes on 123, the 8088, to agree with the processor that
    // processorFailure() names as current.
    FakeMenu()
    {
        bar = CreateMenu();
        HMENU machine = CreatePopupMenu();
        processor = CreatePopupMenu();
        AppendMenuW(machine, MF_STRING, 101, L"&Pause");
        AppendMenuW(machine, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(machine, MF_POPUP, reinterpret_cast<UINT_PTR>(processor), L"&Processor");
        AppendMenuW(processor, MF_STRING, 123, L"&8088 - 4.77 MHz (default)");
        AppendMenuW(processor, MF_STRING, 124, L"&286 - 8 MHz");
        AppendMenuW(processor, MF_STRING, 125, L"&386 - 33 MHz");
        AppendMenuW(processor, MF_STRING, 126, L"&486SX - Fast");
        CheckMenuRadioItem(processor, 123, 126, 123, MF_BYCOMMAND);
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(machine), L"&Machine");
    }
    // Destroying the bar destroys the popups attached to it, so the other handles need no cleanup.
    // Copying is deleted because two copies would destroy the same bar.
    ~FakeMenu() { DestroyMenu(bar); }
    FakeMenu(const FakeMenu&) = delete;
    FakeMenu& operator=(const FakeMenu&) = delete;

    // Reads the menu anew at each call, so it judges what a case's change has left. The result is
    // the failure's message, or an empty string when the check passes.
    std::string processorFailure()
    {
        const std::vector<MenuItem> items = readMenu(bar);
        return checkFailure([&] { checkProcessorItems(findProcessorMenu(items), ProcessorModel::Cpu8088); });
    }
    std::string fullscreenFailure()
    {
        return checkFailure([&] { checkNoFullscreenItem(readMenu(bar)); });
    }

    // Both handles are open to the cases, which alter the menu directly. The bar owns the tree;
    // processor is a shortcut into it.
    HMENU bar = nullptr;
    HMENU processor = nullptr;
};

TEST(SelfTestMenuReader, FakeMenusWithEachFaultFailAsTheRealOnesWould)
{
    // Each case states the result of both checks, so a fault meant for one check must leave the
    // other one passing.
    struct Case {
        const char* name;
        std::function<void(FakeMenu&)> spoil;
        const char* processorMessage;
        const char* fullscreenMessage;
    };
    // The last two cases show that a full-screen item is caught in two ways: by its label under an
    // unrelated id (150), and by id 107 under an unrelated label.
    const Case cases[] = {
        {"as built", [](FakeMenu&) {}, "", ""},
        {"a fifth item", [](FakeMenu& m) { AppendMenuW(m.processor, MF_STRING, 127, L"&586 - Faster"); },
         kProcessorMenuIncomplete, ""},
        {"the 386 disabled", [](FakeMenu& m) { EnableMenuItem(m.processor, 125, MF_BYCOMMAND | MF_GRAYED); },
         kProcessorChoiceWrong, ""},
        {"the 286 labelled default",
         [](FakeMenu& m) { ModifyMenuW(m.processor, 124, MF_BYCOMMAND | MF_STRING, 124, L"&286 (default)"); },
         kDefaultLabelWrong, ""},
        {"the check on the 486", [](FakeMenu& m) { CheckMenuRadioItem(m.processor, 123, 126, 126, MF_BYCOMMAND); },
         kCheckmarkWrong, ""},
        {"a Full screen item",
         [](FakeMenu& m) { AppendMenuW(GetSubMenu(m.bar, 0), MF_STRING, 150, L"&Full screen\tAlt+Enter"); }, "",
         kFullscreenItemRemains},
        {"the retired id 107", [](FakeMenu& m) { AppendMenuW(GetSubMenu(m.bar, 0), MF_STRING, 107, L"&Window"); }, "",
         kFullscreenItemRemains},
    };
    for (const Case& c : cases) {
        // A new menu for each case keeps the faults from piling up.
        FakeMenu menu;
        c.spoil(menu);
        EXPECT_EQ(menu.processorFailure(), c.processorMessage) << c.name;
        EXPECT_EQ(menu.fullscreenFailure(), c.fullscreenMessage) << c.name;
    }
}

TEST(SelfTestMenuReader, LabelsAreReadUpToOneHundredTwentyEightCharacters)
{
    // This menu belongs to no window, so nothing else would destroy it.
    HMENU menu = CreatePopupMenu();
    const std::wstring longLabel(200, L'x');
    AppendMenuW(menu, MF_STRING, 1, longLabel.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const std::vector<MenuItem> items = readMenu(menu);
    // The separator is listed as an item of its own, so an index in the list matches the position
    // in the menu.
    ASSERT_EQ(items.size(), 2u);
    // A label of 200 characters is cut to its first 128 rather than dropped or read as empty.
    EXPECT_EQ(items[0].text, std::wstring(128, L'x'));
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[1].kind, MenuItemKind::Separator);
    DestroyMenu(menu);
}

}  // namespace
#endif  // _WIN32
