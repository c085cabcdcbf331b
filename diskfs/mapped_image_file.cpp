/*
 * Opens a disk image as a file mapping and turns each failure into an exception with its own
 * sentence. The size is checked first, so an oversized file is never mapped.
 */
#include "diskfs/mapped_image_file.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"

#include <stdexcept>

MappedImageFile::MappedImageFile(const std::filesystem::path& path)
{
    uint64_t size = hostFileSize(path);
    // The limit is inclusive: exactly 536,870,912 bytes passes.
    if (size > fat16::kMaxImageBytes)
        throw std::runtime_error("Images larger than 512 MB are not supported by this PC/XT configuration.");
    switch (file_.map(path, size)) {
    case MappedFile::Result::Mapped:
        return;
    case MappedFile::Result::CannotOpen:
        throw std::runtime_error(
            "The image cannot be read. Check permissions and whether another application is using it.");
    case MappedFile::Result::CannotRead:
        throw std::runtime_error("The image changed or could not be fully read.");
    }
}
