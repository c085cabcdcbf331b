/*
 * Keeps one constant table that describes each media command in a row: its button label, tab, menu
 * text, drive number and what it needs before it can be used. Lookups go by numeric id or by
 * command, and a begin/end pair lets callers walk the rows in table order. A null label or menu
 * text marks a command that has none in that place, and -1 stands where no drive applies. The
 * array size is written out by hand and must grow with the rows: a row too many does not compile,
 * while a size too large would leave empty rows at the end.
 */
#include "ui/media/media_command.h"

#include <array>

namespace {

using C = MediaCommand;
using T = MediaTab;
using N = MediaNeeds;

// Buttons in creation order, then the commands without a button.
constexpr std::array<MediaCommandInfo, 31> kCommands{{
    {C::DriveA, L"A: Floppy", T::DriveRow, L"A: &Manage floppy...\tCtrl+Shift+A", 0, N::Nothing},
    {C::DriveB, L"B: Floppy", T::DriveRow, L"B: Manage floppy...\tCtrl+Shift+B", 1, N::Nothing},
    {C::DriveC, L"C: Hard disk", T::DriveRow, L"C: Browse files...\tCtrl+Shift+C", 2, N::Nothing},
    {C::DriveD, L"D: CD-ROM", T::DiskTools, L"D: CD-ROM support...", 3, N::Nothing},
    {C::MountOrImport, L"Mount or Import...", T::MountImport, L"&Mount or Import...", -1, N::Nothing},
    {C::RecentMedia, L"Recent Media", T::MountImport, L"Recent Media...", -1, N::Nothing},
    {C::CopyFolder, L"Copy Folder to C:...", T::MountImport, L"&Copy Folder to C:...", -1, N::DriveC},
    {C::CopyFiles, L"Copy Files to C:...", T::MountImport, L"Copy Files to C: (EXE, COM, BAT...)...", -1, N::DriveC},
    {C::InstallZip, L"Install ZIP...", T::MountImport, L"Install From ZIP...", -1, N::DriveC},
    {C::InsertOrChange, L"Insert / Change...", T::MountImport, nullptr, -1, N::DriveAToC},
    {C::Eject, L"Eject", T::MountImport, nullptr, -1, N::Floppy},
    {C::WriteProtection, L"Write Protection", T::MountImport, nullptr, -1, N::MountedDrive},
    {C::UpFolder, L"Up a Folder", T::Files, nullptr, -1, N::DriveC},
    {C::OpenFolder, L"Open Folder", T::Files, nullptr, -1, N::DriveC},
    {C::NewFolder, L"New Folder...", T::Files, nullptr, -1, N::DriveC},
    {C::Rename, L"Rename...", T::Files, nullptr, -1, N::DriveC},
    {C::Delete, L"Delete...", T::Files, nullptr, -1, N::DriveC},
    {C::ExportSelection, L"Export Selection...", T::Files, nullptr, -1, N::DriveC},
    {C::MountHardDisk, L"Mount C: Image...", T::DiskTools, L"Mount Hard Drive Image...", -1, N::Nothing},
    {C::NewHardDisk, L"New C: Disk...", T::DiskTools, L"Create New Hard Drive...", -1, N::Nothing},
    {C::BackUpC, L"Backup C:...", T::DiskTools, nullptr, -1, N::Nothing},
    {C::RestoreC, L"Restore C:...", T::DiskTools, L"Restore C: Drive...", -1, N::Nothing},
    {C::ExportAllOfC, L"Export C: Files...", T::Files, L"Export C: Files...", -1, N::Nothing},
    {C::LaunchCommand, L"DOS Launch Command", T::Files, nullptr, -1, N::DriveC},
    {C::NewFloppy, L"New Floppy...", T::DiskTools, nullptr, -1, N::Floppy},
    {C::ExportDiskImage, L"Export Disk Image...", T::DiskTools, nullptr, -1, N::MountedDrive},
    {C::DriveInformation, L"Drive Information", T::DiskTools, nullptr, -1, N::Nothing},
    {C::ClearRecent, L"Clear Recent", T::MountImport, L"Clear Recent Media", -1, N::Nothing},
    {C::RestoreRemovable, L"Restore Floppies: On", T::MountImport, nullptr, -1, N::Nothing},
    {C::HostFolders, L"Host Folder Support", T::DiskTools, nullptr, -1, N::Nothing},
    {C::OpenManager, nullptr, T::MountImport, L"&Media Manager...\tCtrl+Shift+M", 2, N::Nothing},
}};

}  // namespace

// Finds the command by comparing ids row by row instead of casting the number, so an id that
// belongs to no row gives nothing and never becomes an invalid enum value.
std::optional<MediaCommand> mediaCommandOf(int32_t id)
{
    for (const MediaCommandInfo& info : kCommands) {
        if (mediaCommandId(info.command) == id)
            return info.command;
    }
    return std::nullopt;
}

const MediaCommandInfo& mediaCommandInfo(MediaCommand command)
{
    for (const MediaCommandInfo& info : kCommands) {
        if (info.command == command)
            return info;
    }
    // A command without a row gets the last one, now OpenManager, so the reference is always
    // valid. A row appended after it would become this fallback.
    return kCommands.back();
}

const MediaCommandInfo* mediaCommandsBegin()
{
    // Points into static storage, so the pointer stays good for the whole run.
    return kCommands.data();
}

const MediaCommandInfo* mediaCommandsEnd()
{
    // One past the last row: the end of a half-open range, to be compared with but not read.
    return kCommands.data() + kCommands.size();
}
