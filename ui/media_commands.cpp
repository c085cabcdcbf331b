/*
 * Translates command ids and menu choices into media requests, or into the drive to open, without
 * carrying anything out. An empty result means that the id or choice has no such meaning here,
 * which lets the caller try another reading of it.
 */
#include "ui/media_commands.h"

#include <array>

namespace {

// Bytes in the order of choices 101 to 104: 103 takes index 2, 1228800 bytes, or 1200 KB.
constexpr std::array<uint64_t, 4> kBlankCapacities{368640, 737280, 1228800, 1474560};

}  // namespace

std::optional<MediaRequest> blankFloppyRequest(int32_t choice, int32_t drive)
{
    if (choice < 101 || choice > 104)
        return std::nullopt;
    MediaRequest request;
    request.kind = MediaRequestKind::NewBlankFloppy;
    // Any drive but A: or B: falls back to A:, so 2 becomes 0.
    request.drive = drive == 0 || drive == 1 ? drive : 0;
    request.blankCapacity = kBlankCapacities[static_cast<size_t>(choice - 101)];
    return request;
}

std::optional<int32_t> mediaCommandDrive(int32_t id)
{
    const std::optional<MediaCommand> command = mediaCommandOf(id);
    // A negative opensDrive marks a command that opens no drive.
    if (!command || mediaCommandInfo(*command).opensDrive < 0)
        return std::nullopt;
    return mediaCommandInfo(*command).opensDrive;
}

std::optional<MediaRequest> directMediaRequest(int32_t id, int32_t drive, const MachineStatus& status)
{
    MediaRequest request;
    request.drive = drive;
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
        // The request carries the wanted state, the opposite of the one in `status`.
        request.enabled = !status.restoreRemovable;
        return request;
    case MediaCommand::WriteProtection:
        // The drive indexes status.drives below, so it is checked first.
        if (drive < 0 || drive > 2)
            return std::nullopt;
        request.kind = MediaRequestKind::SetWriteProtection;
        request.enabled = !status.drives[static_cast<size_t>(drive)].readOnly;
        return request;
    default:
        return std::nullopt;
    }
}
