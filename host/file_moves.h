// Copies, moves and the read-only attribute of whole files (CopyFileW, MoveFileExW,
// SetFileAttributesW on Windows).
// Platform parts: file_moves_posix.cpp, file_moves_win32.cpp.
#pragma once

#include <filesystem>

enum class FileMoveOutcome { Done, TargetExists, Failed };

// Copies source to a new target; never replaces an existing target. A copy that fails
// part-way may leave a partial target.
FileMoveOutcome hostCopyFileNew(const std::filesystem::path& source, const std::filesystem::path& target);
// Moves with write-through, never replacing an existing target.
FileMoveOutcome hostMoveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);
// Moves with write-through over an existing target.
bool hostMoveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);
// Clears the read-only attribute (a copy of a read-only file stays writable).
bool hostClearReadOnly(const std::filesystem::path& path);
// Sets normal attributes (FILE_ATTRIBUTE_NORMAL: read-only, hidden, system and archive go);
// on POSIX the owner may write.
bool hostSetNormalAttributes(const std::filesystem::path& path);
