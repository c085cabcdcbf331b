// The main window's menu bar as data: every popup and entry with its text, check or radio
// mark and enable state, computed from the window's settings and the machine status, so
// that the Windows menu is built and refreshed from one table.
#pragma once

#include "session/backend/processor_model.h"
#include "ui/media/media_command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace menu_id {
constexpr int32_t Pause = 101;
constexpr int32_t Reset = 102;
constexpr int32_t Mute = 103;
constexpr int32_t Volume25 = 104;
constexpr int32_t Volume70 = 105;
constexpr int32_t Volume100 = 106;
constexpr int32_t OpenDataFolder = 108;
constexpr int32_t ThirdPartyNotices = 109;
constexpr int32_t QuickStart = 110;
constexpr int32_t Exit = 111;
constexpr int32_t ManageC = 112;
constexpr int32_t BackUpC = 113;
constexpr int32_t BrightnessNext = 114;
constexpr int32_t ContrastNext = 115;
constexpr int32_t GreenPhosphor = 116;
constexpr int32_t OriginalColor = 117;
constexpr int32_t Scanlines = 118;
constexpr int32_t DriveADetails = 119;
constexpr int32_t DriveBDetails = 120;
constexpr int32_t Settings = 121;
constexpr int32_t DosMouse = 122;
constexpr int32_t Cpu8088 = 123;
constexpr int32_t Cpu286 = 124;
constexpr int32_t Cpu386 = 125;
constexpr int32_t Cpu486 = 126;
constexpr int32_t FirstMedia = kFirstMediaCommandId;  // media commands: 2000 and up
constexpr int32_t RestoreRemovable = mediaCommandId(MediaCommand::RestoreRemovable);
}  // namespace menu_id

enum class MenuItemKind { Command, Check, Radio, Separator, Popup };

struct MenuItem {
    int32_t id = 0;  // 0 for separators and popups
    std::wstring text;
    MenuItemKind kind = MenuItemKind::Command;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuItem> children;  // a popup's entries
    bool operator==(const MenuItem&) const = default;
};

// The bar: its popups in order.
using MenuBarModel = std::vector<MenuItem>;

// What the menu's texts and marks follow: the window's own settings and the machine
// status of the last tick.
struct MenuBarState {
    bool pauseRequest = false;  // the user asked for pause: "&Resume"
    bool dosMouse = true;
    bool muted = false;
    bool scanlines = true;
    bool greenPhosphor = true;
    bool restoreRemovable = true;                        // MachineStatus::restoreRemovable
    ProcessorModel processor = ProcessorModel::Cpu8088;  // MachineStatus::processor
    uint32_t volume = 70;                                // MachineStatus::volume
    bool operator==(const MenuBarState&) const = default;
};

MenuBarModel menuBarModel(const MenuBarState& state);

// The processor model of commands 123 to 126, else none.
std::optional<ProcessorModel> processorForCommand(int32_t id);
// The volume of commands 104 to 106, else 0.
int32_t volumeForCommand(int32_t id);

// Where a command id goes: ids from 2000 to the media manager when there is one (`media`
// empty otherwise), the window's own ids to `own`; the menu is refreshed after every own
// id and after a media id that found no media manager.
struct CommandTargets {
    std::function<void(int32_t id)> own;
    std::function<void(int32_t id)> media;
    std::function<void()> updateMenu;
};
void dispatchCommand(int32_t id, const CommandTargets& targets);
