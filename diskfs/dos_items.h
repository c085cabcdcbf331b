// Looking into C: and changing single items: folder listings, the contents of one
// DOS file, new folder, rename and delete. Each call validates the whole image first.
#pragma once

#include "diskfs/disk_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of a folder listing.
struct DosDirEntry {
    std::string name;  // display form NAME.EXT
    bool isFolder = false;
    uint32_t size = 0;  // 0 for folders
    uint16_t date = 0;  // FAT date as stored
    uint16_t time = 0;  // FAT time as stored
};

enum class DosItemOperation : int32_t {
    NewFolder = 0,  // a folder named by the new name inside the folder at the path
    Rename = 1,     // the item at the path gets the new name
    Delete = 2,     // the item at the path, a folder with everything in it
};

// Why an item of the folder listed in `folder` cannot get the name (new folder, rename),
// in the sentence the change would raise; nothing when it can.
std::optional<std::string> newItemNameRefusal(std::string_view name, const std::vector<DosDirEntry>& folder);

// Folders first, then names byte by byte as unsigned values, a prefix first.
bool listingOrder(const DosDirEntry& a, const DosDirEntry& b);

std::vector<DosDirEntry> listDosFolder(DiskImageView image, std::string_view dosFolderPath);
std::vector<uint8_t> readDosFile(DiskImageView image, std::string_view dosFilePath);
// The changed image; the new name is ignored for Delete.
DiskImage modifyDosItem(DiskImage image, DosItemOperation operation, std::string_view dosPath,
                        std::string_view newName);
