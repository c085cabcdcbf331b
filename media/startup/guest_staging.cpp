/*
 * Carries file content between the guest disk and the host through ordinary host files. Failures
 * are reported in two ways: creating the folder throws, while writing a staging file returns false
 * and leaves the message to the caller.
 */
#include "media/startup/guest_staging.h"

#include "diskfs/media_classification.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

void createStagingFolder(const fs::path& folder)
{
    std::error_code error;
    // A folder that already exists is no error here.
    fs::create_directories(folder, error);
    if (error)
        throw fs::filesystem_error("create_directories", folder, error);
}

std::vector<uint8_t> readGuestFileThroughStaging(const ValidatedImageView& image, std::string_view dosPath,
                                                 const fs::path& stagingFile)
{
    image.exportItem(dosPath, stagingFile);
    return readImageFile(stagingFile);
}

bool writeStagingFile(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show up only now; the state is
    // therefore tested after it.
    out.close();
    return !out.fail();
}

std::optional<std::vector<uint8_t>> readHostFileIfReadable(const fs::path& file)
{
    try {
        return readImageFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
