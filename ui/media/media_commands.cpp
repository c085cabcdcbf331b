/*
 * Turns menu and control ids, and the answer of the blank floppy panel, into media requests. The
 * functions here only build and return a value; the caller starts the request. An empty result
 * means that the id or choice has no such request, so the caller can try another way to handle it.
 */
#include "ui/media/media_commands.h"

const std::vector<BlankFloppyChoice>& blankFloppyChoices()
{
    // The capacities count 1024-byte kilobytes, so 1.44 MB is 1440 * 1024 = 1474560 bytes.
    static const std::vector<BlankFloppyChoice> choices{
        {101, L"360 KB", 368640},
        {102, L"720 KB", 737280},
        {103, L"1.2 MB", 1228800},
        {104, L"1.44 MB", 1474560},
    };
    return choices;
}

std::optional<MediaRequest> blankFloppyRequest(int32_t choice, int32_t drive)
{
    for (const BlankFloppyChoice& entry : blankFloppyChoices()) {
        if (entry.id != choice)
            continue;
        MediaRequest request;
        request.kind = MediaRequestKind::NewBlankFloppy;
        request.drive = drive == 1 ? kDriveB : kDriveA;
        request.blankCapacity = entry.capacity;
        return request;
    }
    return std::nullopt;
}

std::optional<int32_t> mediaCommandDrive(int32_t id)
{
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    // An unknown id must be ruled out first, because the table lookup needs a real command.
    if (!command || mediaCommandInfo(*command).opensDrive < 0)
        return std::nullopt;
    return mediaCommandInfo(*command).opensDrive;
}

std::optional<MediaRequest> directMediaRequest(int32_t id, int32_t drive, const MachineStatus& status)
{
    const std::optional<DriveNumber> number = DriveNumber::fromIndex(drive);
    MediaRequest request;
    // The D: row holds no medium: its Eject is refused as C:'s is.
    request.drive = number.value_or(kDriveC);
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    if (!command)
        return std::nullopt;
    switch (*command) {
    case MediaCommand::Eject:
        request.kind = MediaRequestKind::EjectFloppy;
        return request;
    case MediaCommand::ClearRecent:
        request.kind = MediaRequestKind::ClearRecent;
        return request;
    case MediaCommand::RestoreRemovable:
        request.kind = MediaRequestKind::SetRestoreRemovable;
        // The request carries the opposite of the current setting, which makes the command a
        // toggle.
        request.enabled = !status.restoreRemovable;
        return request;
    case MediaCommand::WriteProtection:
        // Write protection is toggled from the drive's own status slot, so an index without a
        // drive number gives no request.
        if (!number)
            return std::nullopt;
        request.kind = MediaRequestKind::SetWriteProtection;
        request.enabled = !status.drives[static_cast<size_t>(number->slot())].readOnly;
        return request;
    default:
        return std::nullopt;
    }
}
