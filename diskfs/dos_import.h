// Import of Windows files and folders into a folder of C: under DOS 8.3 names, with
// a policy for names that already exist.
#pragma once

#include "diskfs/disk_image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class ConflictPolicy : int32_t {
    KeepBoth = 0,  // the incoming item gets an alias; the existing one stays
    Merge = 1,     // folders merge, existing files stay
    Replace = 2,   // the existing item is deleted first
    Skip = 3,      // the incoming item is left out
    Ask = 4,       // the callback decides (an answer of Ask acts like KeepBoth)
    Cancel = 5,    // the import ends and C: is unchanged
};

struct ImportRequest {
    std::string destination = "C:\\GAMES";
    std::string folderName;  // container folder to create in the destination
    ConflictPolicy policy = ConflictPolicy::KeepBoth;
    bool makeFolder = false;  // a container even for several items or one file
    // Called with the conflicting item's name; returns the policy for that item.
    std::function<ConflictPolicy(const std::string&)> askConflict;
};

struct ImportResult {
    DiskImage image;
    std::string dosPath;  // the DOS folder that received the items
    uint32_t filesImported = 0;
};

// C:\GAMES, C:\UTILS, C:\DEV and C:\NET, named exactly: an import makes them on first use.
bool isStandardImportFolder(std::string_view destination);

// Imports the Windows paths into the image's destination folder. Throws with the
// user's sentence on any failure; the caller's image is then unchanged.
ImportResult importIntoC(DiskImage image, const std::vector<std::filesystem::path>& paths,
                         const ImportRequest& request);
