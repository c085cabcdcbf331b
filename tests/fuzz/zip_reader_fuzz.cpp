// The ZIP reader over arbitrary bytes: inspect (catalog, unpack, listing) and extraction
// into a temporary folder, which must either hold the archive or not exist afterwards.
#include "tools/zipimport/zip_catalog.h"
#include "tools/zipimport/zip_extract.h"
#include "tools/zipimport/zip_listing.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace fs = std::filesystem;

static const fs::path& scratchFolder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("oxb-zip-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratchFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small limits keep each run quick; the checks are the same at any limit.
    zipimport::ZipLimits limits;
    limits.maxEntries = 64;
    limits.maxFileBytes = 1u << 20;
    limits.maxTotalBytes = 4u << 20;
    zipimport::ArchiveBytes archive(data, size);
    zipimport::ZipCatalog catalog;
    try {
        catalog = zipimport::readZipCatalog(archive, limits);
        zipimport::verifyZipCatalog(archive, catalog);
        (void)zipimport::formatZipListing(catalog);
    } catch (const zipimport::ZipRefused&) {
        return 0;
    }
    fs::path out = scratchFolder() / "out";
    bool extracted = false;
    try {
        zipimport::extractZipCatalog(archive, catalog, out);
        extracted = true;
    } catch (const std::exception&) {
    }
    // Inspect passed, so extraction may fail only on the file system (a name clash).
    if (!extracted && fs::exists(out))
        __builtin_trap();
    std::error_code ignored;
    fs::remove_all(out, ignored);
    return 0;
}
