/*
 * Loads an archive from disk into one heap buffer, testing its size before any memory is taken; a
 * failure throws from the constructor, so a finished object holds the complete file.
 */
#include "tools/zipimport/zip_archive_file.h"

#include "host/host_fs.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace zipimport {

ZipArchiveFile::ZipArchiveFile(const std::filesystem::path& path)
{
    const char* unreadable = "The ZIP file cannot be read. Check that it exists and that no other program is using it.";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error(unreadable);
    uint64_t size = std::filesystem::file_size(path, error);
    if (error)
        throw std::runtime_error(unreadable);
    if (size > kLargestArchiveBytes)
        throw ZipRefused("The ZIP file is larger than 1 GB, more than C: could ever hold.");
    HostReadFile file = openHostFileForReading(path);
    if (!file)
        throw std::runtime_error(unreadable);
    size_ = static_cast<size_t>(size);
    // The new bytes are not initialised; the loop below fills all size_ of them or throws.
    data_.reset(new uint8_t[std::max<size_t>(size_, 1)]);
    // The read count is a 32-bit int, so large files go in pieces: 150 MB is read as 64, 64 and
    // 22.
    constexpr size_t kPieceBytes = 64u << 20;
    for (size_t done = 0; done < size_;) {
        auto piece = static_cast<int32_t>(std::min(size_ - done, kPieceBytes));
        if (util_file_read(file.get(), data_.get() + done, piece) != piece)
            throw std::runtime_error("The ZIP file changed or could not be fully read.");
        done += static_cast<size_t>(piece);
    }
}

}  // namespace zipimport
