// Export of DOS files and folders to new Windows files and folders.
#include "diskfs/dos_export.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"

#include <algorithm>
#include <stdexcept>

using namespace fat16;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* sentence)
{
    throw std::runtime_error(sentence);
}

// The Windows name of an entry: its display form, which must be a DOS name (so no
// reserved device, no space, no separator reaches the Windows side).
fs::path windowsChild(const fs::path& folder, const uint8_t* entry)
{
    // The stored bytes become a file name only once normalizeDosName has accepted them. Its result
    // is dropped because the call is made for its throw, so one refused name ends the whole
    // export. Accepted text is pure ASCII and can be taken as UTF-8.
    std::string name = formatEntryName(entry);
    normalizeDosName(name);
    return folder / hostPathFromUtf8(name);
}

bool isExportedEntry(const uint8_t* entry, bool skipDotEntries)
{
    // Long-name fragments carry the attribute value 0x0F, which includes the volume-label bit, so
    // this one test leaves them out together with the label itself.
    if (entry[0] == kDeleted || (entry[kEntryAttribute] & kAttrVolumeLabel))
        return false;
    return !(skipDotEntries && entry[0] == kDotEntry);
}

}  // namespace

void Fat16Volume::exportItem(std::string_view dosPath, const fs::path& windowsPath) const
{
    if (hostExists(windowsPath))
        fail("Export must use a new destination folder.");
    if (dosPath == "C:\\" || dosPath == "C:") {
        if (!hostCreateDirectory(windowsPath))
            fail("Cannot create the export destination.");
        for (uint64_t slot : folderSlots(0)) {
            const uint8_t* entry = entryAt(slot);
            if (entry[0] == kEndOfFolder)
                break;
            if (isExportedEntry(entry, false))
                exportEntry(slot, windowsChild(windowsPath, entry));
        }
        return;
    }
    exportEntry(resolveItem(dosPath).entryOffset, windowsPath);
}

void Fat16Volume::exportEntry(uint64_t entryOffset, const fs::path& windowsPath) const
{
    // Checked again at each level of the recursion: two entries of the same name in one folder
    // stop the export here instead of one overwriting the other.
    if (hostExists(windowsPath))
        fail("The export destination already exists. Choose a new folder.");
    uint32_t first = entryFirstCluster(entryOffset);

    if (entryAttribute(entryOffset) & kAttrFolder) {
        if (!hostCreateDirectory(windowsPath))
            fail("Could not create the export folder.");
        for (uint64_t slot : folderSlots(first)) {
            const uint8_t* entry = entryAt(slot);
            if (entry[0] == kEndOfFolder)
                break;
            // The "." and ".." entries must be skipped in a subfolder, because windowsChild would
            // refuse their names and end the export.
            if (isExportedEntry(entry, true))
                exportEntry(slot, windowsChild(windowsPath, entry));
        }
        return;
    }

    HostNewFile file(windowsPath);
    if (!file.isOpen())
        fail("Could not create an exported file.");
    bool written = true;
    uint64_t remaining = entrySize(entryOffset);
    for (uint32_t cluster : clusterChain(first)) {
        if (remaining == 0)
            break;
        // The last cluster is written only up to the recorded size: with 2,048-byte clusters, a
        // file of 5,000 bytes goes out as 2,048, 2,048 and 904.
        uint64_t part = std::min(clusterBytes_, remaining);
        written = written && file.write(bytesAt(clusterOffset(cluster), part), static_cast<size_t>(part));
        remaining -= part;
    }
    // close() stands first so that it runs even after a failed write; a failure of either one is
    // reported.
    if (!file.close() || !written)
        fail("Could not finish writing an exported file.");
}

void exportDosItem(DiskImageView image, std::string_view dosPath, const fs::path& windowsPath)
{
    Fat16Volume(image).exportItem(dosPath, windowsPath);
}
