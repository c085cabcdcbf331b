/*
 * Writes a catalog's entries below a new folder, or only unpacks them as a check.
 * extractZipCatalog creates the folder, resolves it to a canonical root and hands over to
 * extractInto, which makes each entry's parent folders, opens a new file and feeds it from
 * unpackZipEntry. An exception from any of these steps passes through one handler that removes the
 * folder. Archive faults travel as ZipRefused and write failures as std::runtime_error, a
 * difference that callers can rely on.
 */
#include "tools/zipimport/zip_extract.h"

#include "host/host_fs.h"
#include "tools/zipimport/zip_entry_data.h"
#include "tools/zipimport/zip_entry_names.h"
#include "tools/zipimport/zip_text.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <system_error>

namespace zipimport {

namespace fs = std::filesystem;

namespace {

const char kWriteFailed[] = "The extracted files could not be written. Check the free space on the disk.";

// Compares whole path components, so "out2" does not count as inside "out"; root itself does. Both
// paths must be resolved already. The length test keeps std::equal from reading past the end of a
// shorter path.
bool isInside(const fs::path& root, const fs::path& path)
{
    auto rootEnd = std::distance(root.begin(), root.end());
    auto pathLength = std::distance(path.begin(), path.end());
    return pathLength >= rootEnd && std::equal(root.begin(), root.end(), path.begin());
}

// Creates the folder and its missing parents below root and answers its resolved path,
// which must still lie inside root (a link or alias on the way could lead elsewhere).
fs::path makeFolderInside(const fs::path& root, const fs::path& relative)
{
    fs::path folder = root / relative;
    std::error_code error;
    fs::create_directories(folder, error);
    // canonical runs only if the folders were made; otherwise the first error is kept for the test
    // below.
    fs::path real = error ? fs::path() : fs::canonical(folder, error);
    if (error)
        throw std::runtime_error(kWriteFailed);
    if (!isInside(root, real))
        throw ZipRefused("The ZIP would write outside the destination folder.");
    return real;
}

void extractInto(ArchiveBytes archive, const ZipCatalog& catalog, const fs::path& root)
{
    // Folders made and checked so far, by their path below root.
    std::map<fs::path, fs::path> folders;
    for (const ZipEntry& entry : catalog.entries) {
        fs::path relative;
        // A file's last component is its own name, so "a/b.txt" needs folder "a", while the folder
        // entry "a/b/" needs both parts. File entries must have at least one component, or the
        // subtraction would wrap.
        size_t folderParts = entry.folder ? entry.components.size() : entry.components.size() - 1;
        for (size_t i = 0; i < folderParts; ++i)
            relative /= hostPathFromUtf8(utf8FromCodePoints(entry.components[i]));
        auto made = folders.find(relative);
        // For a top-level file relative is empty, which resolves to root itself.
        if (made == folders.end())
            made = folders.emplace(relative, makeFolderInside(root, relative)).first;
        const fs::path& folder = made->second;
        if (entry.folder)
            continue;
        fs::path target = folder / hostPathFromUtf8(utf8FromCodePoints(entry.components.back()));
        HostNewFile file(target);
        if (!file.isOpen())
            throw ZipRefused("The ZIP entry " + quotedEntryName(entry.name) +
                             " could not be created; its name clashes with another entry.");
        unpackZipEntry(archive, entry, [&](const uint8_t* data, size_t length) {
            if (!file.write(data, length))
                throw std::runtime_error(kWriteFailed);
        });
        if (!file.close())
            throw std::runtime_error(kWriteFailed);
    }
}

}  // namespace

void extractZipCatalog(ArchiveBytes archive, const ZipCatalog& catalog, const fs::path& folder)
{
    std::error_code error;
    // A false result without an error means that the folder exists. Both throws stay outside the
    // try block, so a folder that was there before is not removed.
    if (!fs::create_directory(folder, error)) {
        if (error)
            throw std::runtime_error("The destination folder could not be created.");
        throw std::runtime_error("The destination folder already exists.");
    }
    try {
        fs::path root = fs::canonical(folder);
        extractInto(archive, catalog, root);
    } catch (...) {
        // The error_code overload keeps a failed removal from replacing the exception being
        // rethrown.
        fs::remove_all(folder, error);
        throw;
    }
}

void verifyZipCatalog(ArchiveBytes archive, const ZipCatalog& catalog)
{
    for (const ZipEntry& entry : catalog.entries) {
        // The sink drops the data; the size, stream and CRC checks still run inside
        // unpackZipEntry.
        if (!entry.folder)
            unpackZipEntry(archive, entry, [](const uint8_t*, size_t) {});
    }
}

}  // namespace zipimport
