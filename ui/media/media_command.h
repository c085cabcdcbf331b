// The Drives and Media window's commands: one table gives each its button, tab, menu text,
// the drive it opens the window on and when its button is enabled. The menu, the window's
// layout and state, the command dispatch and the self-test read it.
#pragma once

#include <cstdint>
#include <optional>

// The values are the commands' menu and control ids.
enum class MediaCommand : int32_t {
    OpenManager = 2000,
    MountOrImport = 2001,
    HostFolders = 2002,
    DriveD = 2003,
    DriveA = 2004,
    DriveB = 2005,
    Eject = 2006,
    CopyFolder = 2008,
    CopyFiles = 2009,
    InstallZip = 2010,
    DriveC = 2011,
    MountHardDisk = 2012,
    NewHardDisk = 2013,
    ExportAllOfC = 2014,
    BackUpC = 2015,
    RestoreC = 2016,
    DriveInformation = 2017,
    RecentMedia = 2018,
    ClearRecent = 2019,
    RestoreRemovable = 2020,
    NewFloppy = 2021,
    WriteProtection = 2022,
    ExportDiskImage = 2023,
    NewFolder = 2024,
    Rename = 2025,
    Delete = 2026,
    ExportSelection = 2027,
    UpFolder = 2028,
    OpenFolder = 2029,
    LaunchCommand = 2030,
    InsertOrChange = 2031,
};

enum class MediaTab : int32_t { MountImport = 0, Files = 1, DiskTools = 2, DriveRow = 3 };

// When a command's button is enabled (never while a request runs).
enum class MediaNeeds : int32_t { Nothing, DriveC, Floppy, MountedDrive, DriveAToC };

struct MediaCommandInfo {
    MediaCommand command = MediaCommand::OpenManager;
    const wchar_t* button = nullptr;  // the button's caption; null: no button
    MediaTab tab = MediaTab::MountImport;
    const wchar_t* menu = nullptr;  // its text in the Drives or Hard Disk menu; null: not there
    int32_t opensDrive = -1;        // 0 A: to 3 D: the window opens on, -1 none
    MediaNeeds needs = MediaNeeds::Nothing;
};

inline constexpr int32_t kFirstMediaCommandId = 2000;
inline constexpr int32_t kLastMediaCommandId = 2031;

inline constexpr int32_t mediaCommandId(MediaCommand command)
{
    return static_cast<int32_t>(command);
}

// The command of a menu or control id, or nothing for an id that names none.
std::optional<MediaCommand> mediaCommandOf(int32_t id);
// The command's row of the table; every MediaCommand has one.
const MediaCommandInfo& mediaCommandInfo(MediaCommand command);

// The rows in the table's order (buttons first, in their creation order).
const MediaCommandInfo* mediaCommandsBegin();
const MediaCommandInfo* mediaCommandsEnd();
