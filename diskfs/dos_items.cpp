// Folder listings, reading DOS files, and new folder, rename and delete.
#include "diskfs/dos_items.h"

#include "diskfs/dos_name.h"
#include "diskfs/fat16_volume.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace fat16;

bool listingOrder(const DosDirEntry& a, const DosDirEntry& b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    // Plain char may be signed, and then a byte such as 0x8E would count as -114 and sort before
    // "A"; the casts put it after the ASCII letters.
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

std::vector<DosDirEntry> Fat16Volume::listFolder(std::string_view dosPath) const
{
    std::vector<DosDirEntry> rows;
    for (uint64_t slot : folderSlots(resolveFolder(dosPath))) {
        const uint8_t* entry = entryAt(slot);
        // This marker ends the folder: slots after it hold nothing in use, and reading on could
        // turn up stale entries.
        if (entry[0] == kEndOfFolder)
            break;
        // The volume-label bit is also set in long-name fragments, so they are dropped here too
        // and each item appears once, under its 8.3 name.
        if (entry[0] == kDotEntry || entry[0] == kDeleted || (entry[kEntryAttribute] & kAttrVolumeLabel))
            continue;
        DosDirEntry row;
        row.name = formatEntryName(entry);
        row.isFolder = (entry[kEntryAttribute] & kAttrFolder) != 0;
        row.size = entrySize(slot);
        row.date = read16(slot + kEntryDate);
        row.time = read16(slot + kEntryTime);
        rows.push_back(std::move(row));
    }
    // The stable sort keeps entries that compare equal, such as duplicate names on a damaged disk,
    // in their order on disk.
    std::stable_sort(rows.begin(), rows.end(), listingOrder);
    return rows;
}

std::vector<uint8_t> Fat16Volume::readFile(std::string_view dosPath) const
{
    ItemRef item = resolveItem(dosPath);
    if (entryAttribute(item.entryOffset) & kAttrFolder)
        throw std::runtime_error("Select a DOS file.");
    uint64_t remaining = entrySize(item.entryOffset);
    std::vector<uint8_t> contents;
    contents.reserve(static_cast<size_t>(remaining));
    for (uint32_t cluster : clusterChain(entryFirstCluster(item.entryOffset))) {
        if (remaining == 0)
            break;
        // The recorded size decides where the data ends, not the chain: a 3,000-byte file in
        // 2,048-byte clusters yields 2,048 bytes and then 952, without the unused tail.
        uint64_t part = std::min(clusterBytes_, remaining);
        const uint8_t* data = bytesAt(clusterOffset(cluster), part);
        contents.insert(contents.end(), data, data + part);
        remaining -= part;
    }
    return contents;
}

void Fat16Volume::modifyItem(DosItemOperation operation, std::string_view dosPath, std::string_view newName)
{
    using dosname_messages::kNameTaken;
    switch (operation) {
    case DosItemOperation::NewFolder: {
        // For a new folder the path names the parent, which may be the root. The other two
        // operations take the path of the item itself, and resolveItem refuses the root.
        uint32_t parent = resolveFolder(dosPath);
        DosName name = normalizeDosName(newName);
        if (nameExists(parent, name))
            throw std::runtime_error(kNameTaken);
        createFolder(parent, name);
        return;
    }
    case DosItemOperation::Rename: {
        ItemRef item = resolveItem(dosPath);
        DosName name = normalizeDosName(newName);
        // The item's own entry is not exempt from this test, so giving an item the name it already
        // has is refused as taken.
        if (nameExists(item.parentCluster, name))
            throw std::runtime_error(kNameTaken);
        // A long name written by other software would describe the old name.
        removeLongName(item.parentCluster, item.entryOffset);
        // Only the 11 name bytes change; attributes, dates, first cluster and size stay. Nothing
        // inside a renamed folder needs an update, because its dot entries refer to clusters and
        // not to names.
        std::memcpy(mutableBytesAt(item.entryOffset, name.size()), name.data(), name.size());
        return;
    }
    case DosItemOperation::Delete: {
        ItemRef item = resolveItem(dosPath);
        removeLongName(item.parentCluster, item.entryOffset);
        removeItem(item.entryOffset);
        return;
    }
    }
    // Reached only when a number outside the enumeration was cast to DosItemOperation.
    throw std::invalid_argument("unknown DOS item operation");
}

std::optional<std::string> newItemNameRefusal(std::string_view name, const std::vector<DosDirEntry>& folder)
{
    // The name rules come first, so normalizeDosName below cannot throw for this text.
    if (std::optional<std::string> invalid = dosNameRefusal(name))
        return invalid;
    // Both sides are compared in display form: a typed "keen.exe" becomes KEEN.EXE, and "keen."
    // becomes KEEN, before the rows are searched.
    const std::string shown = formatEntryName(normalizeDosName(name));
    for (const DosDirEntry& entry : folder) {
        if (entry.name == shown)
            return std::string(dosname_messages::kNameTaken);
    }
    return std::nullopt;
}

std::vector<DosDirEntry> listDosFolder(DiskImageView image, std::string_view dosFolderPath)
{
    return Fat16Volume(image).listFolder(dosFolderPath);
}

std::vector<uint8_t> readDosFile(DiskImageView image, std::string_view dosFilePath)
{
    return Fat16Volume(image).readFile(dosFilePath);
}

DiskImage modifyDosItem(DiskImage image, DosItemOperation operation, std::string_view dosPath, std::string_view newName)
{
    // The change is made on this function's own image, which is handed back only after it
    // validates. If anything throws, the caller gets no half-changed image.
    Fat16Volume volume(std::move(image));
    volume.modifyItem(operation, dosPath, newName);
    DiskImage changed = volume.takeImage();
    validateHardDiskImage(changed);  // a change must leave a volume that validates again
    return changed;
}
