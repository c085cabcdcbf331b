// A file changed by replacing it whole, one change at a time: the new contents go to
// a temporary file created exclusively beside the file (never through a link), which
// then takes the file's place. A link is followed to the file it names, which is the
// one replaced; the file's permissions stay; a read-only file is refused. Every
// replacement of the same file, in any process, waits for the one before it to end.
// Platform parts: file_replacement_posix.cpp, file_replacement_win32.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

class HostFileReplacement {
public:
    // Resolves links, waits for earlier replacements of the file to end and holds it
    // until destroyed. Throws std::runtime_error with the user's sentence.
    explicit HostFileReplacement(const std::filesystem::path& path);
    ~HostFileReplacement();
    HostFileReplacement(const HostFileReplacement&) = delete;
    HostFileReplacement& operator=(const HostFileReplacement&) = delete;

    // The file itself (links resolved): read it after construction.
    const std::filesystem::path& target() const { return target_; }

    // Puts the bytes in the file's place. Throws std::runtime_error with the user's
    // sentence; the file is then unchanged and no temporary file is left.
    void commit(const std::vector<uint8_t>& bytes);

private:
    std::filesystem::path target_;
    intptr_t lock_ = -1;        // POSIX: the locked descriptor; Windows: the mutex handle
    uint32_t permissions_ = 0;  // POSIX mode bits or Windows attributes of the file
    uint32_t owner_ = 0;        // POSIX only
    uint32_t group_ = 0;        // POSIX only
};

namespace hostreplace {
constexpr const char* kCannotRead =
    "The image cannot be read. Check permissions and whether another application is using it.";
constexpr const char* kReadOnly = "The image is read-only. Make it writable to change it.";
constexpr const char* kNotAFile = "The image is not an ordinary file.";
constexpr const char* kCannotLock = "The image could not be locked for the change.";
constexpr const char* kCannotWrite = "Could not write the changed image. The image is unchanged.";
}  // namespace hostreplace
