// Validation and a read-only walk of arbitrary C: images. A volume that validates must
// list every folder and read every file without touching bytes outside the image; the
// only acceptable failures are the user's sentences (std::runtime_error). An
// out-of-range access or a broken invariant (std::logic_error) escapes and crashes.
#include "diskfs/fat16_volume.h"
#include "tests/fuzz/fuzz_disk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

void walk(const Fat16Volume& volume, const std::string& folder, int depth)
{
    std::vector<DosDirEntry> entries;
    try {
        entries = volume.listFolder(folder);
    } catch (const std::runtime_error&) {
        return;  // a stored name that is no DOS name cannot be addressed by a path
    }
    // Names stored by other software may hold separators, spaces or lower case: the
    // path of an entry reaches the first entry whose name normalizes alike, and no
    // path reaches a name that does not normalize (one of separators alone would even
    // lead back to this folder).
    std::vector<std::string> addressed(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        try {
            DosName name = normalizeDosName(entries[i].name);
            addressed[i].assign(name.begin(), name.end());
        } catch (const std::runtime_error&) {
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const DosDirEntry& entry = entries[i];
        if (addressed[i].empty())
            continue;
        std::string path = folder + "\\" + entry.name;
        if (entry.isFolder) {
            if (depth > 64)
                std::abort();  // validation bounds the depth, and each name is one level
            walk(volume, path, depth + 1);
            continue;
        }
        try {
            std::vector<uint8_t> contents = volume.readFile(path);
            if (std::count(addressed.begin(), addressed.end(), addressed[i]) == 1 && contents.size() != entry.size)
                std::abort();
        } catch (const std::runtime_error&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One image buffer for the whole run: patches reach only its first 48 KB (and their
    // mirror in the second table), which is restored from the base afterwards.
    static DiskImage image = fuzzdisk::cloneImage(fuzzdisk::baseDisk());
    fuzzdisk::applyPatches(image, data, size);
    try {
        Fat16Volume volume{DiskImageView(image)};
        walk(volume, "C:", 0);
    } catch (const std::runtime_error&) {
        // Refused by validation with its sentence.
    }
    const DiskImage& base = fuzzdisk::baseDisk();
    std::memcpy(image.data(), base.data(), fuzzdisk::kPatchReach + fuzzdisk::kFatBytes);
    return 0;
}
