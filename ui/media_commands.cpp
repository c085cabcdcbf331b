#include "ui/media_commands.h"

#include <array>

namespace {

constexpr std::array<uint64_t, 4> kBlankCapacities{368640, 737280, 1228800, 1474560};

}  // namespace

std::optional<MediaRequest> blankFloppyRequest(int32_t choice, int32_t drive)
{
    if (choice < 101 || choice > 104)
        return std::nullopt;
    MediaRequest request;
    request.kind = MediaRequestKind::NewBlankFloppy;
    request.drive = drive == 0 || drive == 1 ? drive : 0;
    request.blankCapacity = kBlankCapacities[static_cast<size_t>(choice - 101)];
    return request;
}

std::optional<int32_t> mediaCommandDrive(int32_t id)
{
    switch (id) {
    case 2000:
    case 2011:
        return 2;
    case 2003:
        return 3;
    case 2004:
        return 0;
    case 2005:
        return 1;
    default:
        return std::nullopt;
    }
}

std::optional<MediaRequest> directMediaRequest(int32_t id, int32_t drive, const MachineStatus& status)
{
    MediaRequest request;
    request.drive = drive;
    switch (id) {
    case 2006:
        request.kind = MediaRequestKind::EjectFloppy;
        return request;
    case 2019:
        request.kind = MediaRequestKind::ClearRecent;
        return request;
    case 2020:
        request.kind = MediaRequestKind::SetRestoreRemovable;
        request.enabled = !status.restoreRemovable;
        return request;
    case 2022:
        if (drive < 0 || drive > 2)
            return std::nullopt;
        request.kind = MediaRequestKind::SetWriteProtection;
        request.enabled = !status.drives[static_cast<size_t>(drive)].readOnly;
        return request;
    default:
        return std::nullopt;
    }
}
