/*
 * Maps each operation to one Win32 call and turns its error into an outcome. An existing target is
 * detected by the call itself, not by a check beforehand.
 */
#include "host/file_moves.h"

#include <windows.h>

namespace {

FileMoveOutcome failure()
{
    // Must run directly after the failed call, before another call can overwrite the thread's last
    // error.
    DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? FileMoveOutcome::TargetExists
                                                                       : FileMoveOutcome::Failed;
}

}  // namespace

FileMoveOutcome hostCopyFileNew(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // TRUE makes the copy fail when the target exists.
    return CopyFileW(source.c_str(), target.c_str(), TRUE) ? FileMoveOutcome::Done : failure();
}

FileMoveOutcome hostMoveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails.
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? FileMoveOutcome::Done : failure();
}

bool hostMoveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING) != 0;
}

bool hostClearReadOnly(const std::filesystem::path& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return true;
    // Clears one bit and writes the others back.
    return SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool hostSetNormalAttributes(const std::filesystem::path& path)
{
    return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}
