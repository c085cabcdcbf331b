// MainWindow's menu bar and its commands. Until the media manager exists, media commands
// are only recorded.
#include "ui/main_window_win32.h"

#include "ui/display_settings_file_win32.h"
#include "ui/machine_questions.h"
#include "ui/media/media_command.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/quick_start_win32.h"
#include "ui/panels/settings_dialog_win32.h"
#include "ui/program_folders_win32.h"

#include <shellapi.h>

#include <filesystem>

namespace {

constexpr wchar_t kLocationNotOpened[] = L"Windows could not open this location.";
constexpr wchar_t kMessageBoxTitleWide[] = L"Oxbrin Free";

}  // namespace

HMENU MainWindow::buildMenuBar()
{
    // Remembered before the bar is built, so that the first updateMenu compares with what the bar
    // really shows.
    menuShown_ = menuState();
    menuBar_ = std::make_unique<MenuBar>(menuBarModel(menuShown_));
    return menuBar_->handle();
}

// Gathers the state from three places. The display options come from settings_ and change at once,
// while the processor and volume come from status_, so a choice made in the menu shows only when
// status_ carries it.
MenuBarState MainWindow::menuState() const
{
    MenuBarState state;
    state.pauseRequest = pauseRequest_;
    state.dosMouse = settings_.dosMouse;
    state.muted = settings_.muted;
    state.scanlines = settings_.scanlines;
    state.greenPhosphor = settings_.greenPhosphor;
    state.restoreRemovable = status_.restoreRemovable;
    state.processor = status_.processor;
    state.volume = status_.volume;
    return state;
}

void MainWindow::updateMenu()
{
    // The menu follows its state alone, so an unchanged state needs no new model.
    const MenuBarState state = menuState();
    // Nothing to update before buildMenuBar has run.
    if (!menuBar_ || state == menuShown_)
        return;
    menuShown_ = state;
    menuBar_->update(menuBarModel(state));
}

void MainWindow::onCommand(uint32_t command)
{
    // The handlers capture this window and are handed over for this one dispatch.
    CommandTargets targets;
    targets.own = [this](int32_t id) { ownCommand(id); };
    targets.media = [this](int32_t id) { mediaView_->onCommand(id); };
    targets.updateMenu = [this] { updateMenu(); };
    dispatchCommand(static_cast<int32_t>(command), targets);
}

void MainWindow::ownCommand(int32_t id)
{
    using namespace menu_id;
    switch (id) {
    case Pause:
        releaseInput();
        // This is what the user asked for, and the menu follows it. The paused banner, the mouse
        // and the Ctrl poll go by status_.paused instead.
        pauseRequest_ = !pauseRequest_;
        machineSession_->setPaused(pauseRequest_);
        break;
    case Reset:
        resetMachine();
        break;
    case Mute:
        settings_.muted = !settings_.muted;
        machineSession_->setMuted(settings_.muted);
        saveDisplaySettings();
        break;
    case Volume25:
    case Volume70:
    case Volume100:
        machineSession_->setVolume(static_cast<uint32_t>(volumeForCommand(id)));
        // The volume is not among the fields of settings_ that the menu reads; it gets a
        // preference entry of its own.
        writePreferences({volumeEntry(volumeForCommand(id))});
        break;
    case OpenDataFolder:
        openLocation(dataFolder_);
        break;
    case ThirdPartyNotices:
        openLocation((std::filesystem::path(assetsFolder(appFolder_)) / L"THIRD_PARTY_NOTICES.txt").wstring());
        break;
    case QuickStart:
        releaseInput();
        showQuickStart(window_);
        break;
    case Settings:
        releaseInput();
        showSettingsDialog(window_, displaySettings(),
                           [this](const DisplaySettings& settings) { onSettingsApplied(settings); });
        break;
    case Exit:
        // Takes the same way out as Alt+F4, and WM_CLOSE has been handled when the call returns.
        SendMessageW(window_, WM_CLOSE, 0, 0);
        break;
    case BrightnessNext:
        settings_.brightness = nextKnobLevel(settings_.brightness, kBrightnessMax);
        saveDisplaySettings();
        break;
    case ContrastNext:
        settings_.contrast = nextKnobLevel(settings_.contrast, kContrastMax);
        saveDisplaySettings();
        break;
    case GreenPhosphor:
    case OriginalColor:
        // Two commands set one flag. It is assigned, not toggled, so choosing the current colour
        // again changes nothing.
        settings_.greenPhosphor = id == GreenPhosphor;
        saveDisplaySettings();
        break;
    case Scanlines:
        settings_.scanlines = !settings_.scanlines;
        saveDisplaySettings();
        break;
    case DosMouse:
        // Comes before the flip because onMouse judges by dosMouse as soon as it changes.
        releaseMouse();
        settings_.dosMouse = !settings_.dosMouse;
        saveDisplaySettings();
        break;
    case Cpu8088:
    case Cpu286:
    case Cpu386:
    case Cpu486:
        // The result is dereferenced untested, so processorForCommand must know each id listed in
        // these cases.
        changeProcessor(*processorForCommand(id));
        break;
    case ManageC:
    case DriveADetails:
    case DriveBDetails:
        // Drives are numbered as in the keyboard shortcuts: 0 is A:, 1 is B: and 2 is C:. Without
        // a media view the command does nothing here.
        if (mediaView_)
            mediaView_->open(id == ManageC ? 2 : id == DriveADetails ? 0 : 1);
        break;
    case BackUpC:
        if (mediaView_)
            mediaView_->onCommand(mediaCommandId(MediaCommand::BackUpC));
        break;
    default:
        break;
    }
}

void MainWindow::resetMachine()
{
    // Input is released before the question, so this happens even when the user then declines.
    releaseInput();
    if (!confirm(kResetTitle, kResetText, kResetChoice))
        return;
    pauseRequest_ = false;
    // Dropped before the restart, so that keys meant for the old DOS session are not typed into
    // the new one.
    keyboard_.discardAll();
    machineSession_->reset();
}

void MainWindow::changeProcessor(ProcessorModel model)
{
    // Choosing the running processor again neither asks nor restarts.
    if (status_.processor == model)
        return;
    releaseInput();
    if (!confirm(kProcessorTitle, kProcessorText, kProcessorChoice))
        return;
    keyboard_.discardAll();
    pauseRequest_ = false;
    machineSession_->setProcessor(model);
}

bool MainWindow::confirm(const wchar_t* title, const wchar_t* text, const wchar_t* choice)
{
    // With nobody attending, the answer is yes and no panel opens, as it would wait for a click
    // that never comes.
    return !policy_.attended || showConfirmPanel(window_, title, text, choice);
}

void MainWindow::openLocation(const std::wstring& path)
{
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(window_, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed as a handle: above 32 is success, anything else an
    // error code such as 2 for a file not found.
    if (result <= 32)
        showMessagePanel(window_, kMessageBoxTitleWide, kLocationNotOpened);
}
