// Media commands that need no dialog: which ones only open the Drives and Media window on
// a drive, and the requests the others send straight away.
#pragma once

#include "media/media_request.h"
#include "session/backend/machine_status.h"
#include "ui/media/media_command.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mediacommandtext {
inline constexpr wchar_t kBusy[] = L"A media operation is already running.";
inline constexpr wchar_t kNoHostFolders[] =
    L"Direct host-folder mounting is unavailable in this build. Use Add Program / Folder to copy the folder into C: "
    L"safely.";
}  // namespace mediacommandtext

// The blank floppy panel's choices, in the order it shows them.
struct BlankFloppyChoice {
    int32_t id = 0;
    const wchar_t* label = L"";
    uint64_t capacity = 0;  // bytes
};
const std::vector<BlankFloppyChoice>& blankFloppyChoices();

// The blank floppy of that choice for the current drive when it is A: or B:, else A:;
// nothing for any other answer.
std::optional<MediaRequest> blankFloppyRequest(int32_t choice, int32_t drive);

// The drive (0 A: to 3 D:) that a command opens the window on, or nothing.
std::optional<int32_t> mediaCommandDrive(int32_t id);
// The request of Eject, Clear Recent, Restore Floppies and Write Protection for the
// current drive, or nothing for any other command.
std::optional<MediaRequest> directMediaRequest(int32_t id, int32_t drive, const MachineStatus& status);
