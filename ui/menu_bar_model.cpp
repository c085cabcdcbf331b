/*
 * Builds the whole menu bar as a tree of items from a state, and maps chosen command ids back to
 * their meaning. Small helpers make one item of each kind, and the model nests them into popups.
 * The processor and volume functions translate an id into a setting, and the processor one also
 * serves the model to find the marked entry. When the user picks an entry, its id goes through the
 * dispatcher, which hands it to one target and decides whether the menu is refreshed.
 */
#include "ui/menu_bar_model.h"

namespace {

// The base of the other helpers. The enable state is not set here, so every entry keeps the
// default, enabled.
MenuItem entry(int32_t id, const wchar_t* text, MenuItemKind kind, bool checked = false)
{
    MenuItem item;
    item.id = id;
    item.text = text;
    item.kind = kind;
    item.checked = checked;
    return item;
}
MenuItem command(int32_t id, const wchar_t* text)
{
    return entry(id, text, MenuItemKind::Command);
}
MenuItem check(int32_t id, const wchar_t* text, bool on)
{
    return entry(id, text, MenuItemKind::Check, on);
}
MenuItem radio(int32_t id, const wchar_t* text, bool on)
{
    return entry(id, text, MenuItemKind::Radio, on);
}
// A media command's entry, with the table's menu text unless another is given.
MenuItem media(MediaCommand command, const wchar_t* text = nullptr)
{
    // A given text replaces the table's, so one command can appear in two popups under different
    // names, as DriveC does under Drives and Hard Disk.
    return entry(mediaCommandId(command), text ? text : mediaCommandInfo(command).menu, MenuItemKind::Command);
}
MenuItem separator()
{
    // Id 0 is shared by separators and popups, so they cannot be told apart or found by id.
    return entry(0, L"", MenuItemKind::Separator);
}
MenuItem popup(const wchar_t* text, std::vector<MenuItem> children)
{
    MenuItem item = entry(0, text, MenuItemKind::Popup);
    item.children = std::move(children);
    return item;
}

}  // namespace

MenuBarModel menuBarModel(const MenuBarState& s)
{
    using namespace menu_id;
    // Finds the radio entry by running the ids through processorForCommand, so the menu and the
    // command handling share one mapping. A model that matches none of the three falls to Cpu8088,
    // which leaves exactly one entry marked.
    const int32_t cpu = processorForCommand(Cpu286) == s.processor   ? Cpu286
                        : processorForCommand(Cpu386) == s.processor ? Cpu386
                        : processorForCommand(Cpu486) == s.processor ? Cpu486
                                                                     : Cpu8088;
    // A volume other than 25 or 100 marks the 70% entry; 50, for example, shows as 70%.
    const int32_t volume = s.volume == 25 ? Volume25 : s.volume == 100 ? Volume100 : Volume70;
    // The state changes only texts and marks, never the number or order of entries.
    // MenuBar::update pairs old and new entries by position and relies on this, so an entry that
    // came and went with the state would need the bar to be built anew.
    return {
        popup(L"&File", {media(MediaCommand::MountOrImport)}),
        popup(L"&Machine",
              {
                  command(Pause, s.pauseRequest ? L"&Resume" : L"&Pause"),
                  command(Reset, L"&Reset..."),
                  separator(),
                  check(DosMouse, L"Enable DOS &mouse", s.dosMouse),
                  popup(L"&Processor",
                        {
                            radio(Cpu8088, L"&8088 - 4.77 MHz (default)", cpu == Cpu8088),
                            radio(Cpu286, L"&286 - 8 MHz", cpu == Cpu286),
                            radio(Cpu386, L"&386 - 33 MHz", cpu == Cpu386),
                            radio(Cpu486, L"&486SX - Fast", cpu == Cpu486),
                        }),
                  command(OpenDataFolder, L"Open &data folder"),
                  command(Exit, L"E&xit"),
              }),
        popup(L"&Drives",
              {
                  media(MediaCommand::OpenManager),
                  media(MediaCommand::DriveA),
                  media(MediaCommand::DriveB),
                  media(MediaCommand::DriveC),
                  media(MediaCommand::DriveD),
                  media(MediaCommand::RecentMedia),
                  media(MediaCommand::ClearRecent),
                  check(RestoreRemovable, L"Restore removable media on startup", s.restoreRemovable),
              }),
        popup(L"Hard D&isk",
              {
                  command(ManageC, L"&Manage C:..."),
                  command(BackUpC, L"&Back up C:..."),
                  media(MediaCommand::CopyFolder),
                  media(MediaCommand::CopyFiles),
                  media(MediaCommand::InstallZip),
                  media(MediaCommand::DriveC, L"Browse C: Drive..."),
                  media(MediaCommand::MountHardDisk),
                  media(MediaCommand::NewHardDisk),
                  media(MediaCommand::ExportAllOfC),
                  media(MediaCommand::RestoreC),
              }),
        popup(L"&View",
              {
                  command(Settings, L"&Settings..."),
                  separator(),
                  radio(GreenPhosphor, L"&Green phosphor", s.greenPhosphor),
                  radio(OriginalColor, L"Original &color", !s.greenPhosphor),
                  check(Scanlines, L"CRT &scanlines", s.scanlines),
                  separator(),
                  command(BrightnessNext, L"&Brightness: next level"),
                  command(ContrastNext, L"&Contrast: next level"),
              }),
        popup(L"&Sound",
              {
                  check(Mute, L"&Mute", s.muted),
                  separator(),
                  radio(Volume25, L"Volume &25%", volume == Volume25),
                  radio(Volume70, L"Volume &70%", volume == Volume70),
                  radio(Volume100, L"Volume &100%", volume == Volume100),
              }),
        popup(L"&Help",
              {
                  command(QuickStart, L"&Quick start / About"),
                  command(ThirdPartyNotices, L"&Third-party notices"),
              }),
    };
}

std::optional<ProcessorModel> processorForCommand(int32_t id)
{
    switch (id) {
    case menu_id::Cpu8088:
        return ProcessorModel::Cpu8088;
    case menu_id::Cpu286:
        return ProcessorModel::Cpu80286;
    case menu_id::Cpu386:
        return ProcessorModel::Cpu80386;
    case menu_id::Cpu486:
        return ProcessorModel::Cpu80486;
    // The empty result tells the caller that the id is not a processor command.
    default:
        return std::nullopt;
    }
}

int32_t volumeForCommand(int32_t id)
{
    switch (id) {
    case menu_id::Volume25:
        return 25;
    case menu_id::Volume70:
        return 70;
    case menu_id::Volume100:
        return 100;
    // 0 stands for "not a volume command", which works because no entry sets the volume to 0; Mute
    // is a command of its own.
    default:
        return 0;
    }
}

void dispatchCommand(int32_t id, const CommandTargets& targets)
{
    // Calling an empty std::function throws, so each target is tested first. A media id that has a
    // target ends here, without a menu refresh.
    if (id >= menu_id::FirstMedia && targets.media) {
        targets.media(id);
        return;
    }
    // The id is tested again because a media id without a target also comes this far and must not
    // reach the window's own handler.
    if (id < menu_id::FirstMedia && targets.own)
        targets.own(id);
    // Runs last, so the menu is refreshed after the handler has changed the settings: id 104 calls
    // own(104), then updateMenu.
    if (targets.updateMenu)
        targets.updateMenu();
}
