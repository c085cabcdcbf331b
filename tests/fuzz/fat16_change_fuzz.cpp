// Sequences of C: changes (new folder, rename, delete, import) driven by the input, on
// a valid image that the input may also patch first. Each change either fails, leaving
// the caller's image as it was, or returns an image that validates again with two equal
// allocation tables.
#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"
#include "tests/fuzz/fuzz_disk.h"
#include "tests/fuzz/fuzz_input.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Every folder and item path of the image, for choosing operands.
void collect(const DiskImage& image, const std::string& folder, std::vector<std::string>& folders,
             std::vector<std::string>& items)
{
    folders.push_back(folder);
    if (folders.size() > 64)
        return;
    std::vector<DosDirEntry> entries;
    try {
        entries = listDosFolder(image, folder);
    } catch (const std::runtime_error&) {
        return;
    }
    for (const DosDirEntry& entry : entries) {
        std::string path = (folder == "C:\\" ? folder : folder + "\\") + entry.name;
        items.push_back(path);
        if (entry.isFolder)
            collect(image, path, folders, items);
    }
}

void expectValidWithEqualTables(const DiskImage& image)
{
    Fat16Volume volume{DiskImageView(image)};  // throws if the change broke the volume
    const uint8_t* first = image.data() + volume.fatOffset();
    if (std::memcmp(first, first + volume.fatBytes(), volume.fatBytes()) != 0)
        std::abort();
}

// Image buffers kept mapped between changes: a fresh 2 MB buffer costs page faults
// and zeroing on every change, which would dominate the run.
std::vector<DiskImage>& spareBuffers()
{
    static std::vector<DiskImage> spares;
    return spares;
}

DiskImage cloneImage(const DiskImage& image)
{
    DiskImage copy;
    if (!spareBuffers().empty()) {
        copy = std::move(spareBuffers().back());
        spareBuffers().pop_back();
    }
    fuzzdisk::copyImage(copy, image);
    return copy;
}

void recycle(DiskImage&& buffer)
{
    if (spareBuffers().size() < 4)
        spareBuffers().push_back(std::move(buffer));
}

const std::vector<std::string> kNames = {"NEW",   "GAMES",       "DOOM", "readme.txt", "A.B",       "CON",   "MY FILE",
                                         "X~1",   "TOOL.COM",    "",     "..",         "LONGNAME1", "UTILS", "NET",
                                         "a.b.c", "ZZZZZZZZ.ZZZ"};
const std::vector<ConflictPolicy> kPolicies = {ConflictPolicy::KeepBoth, ConflictPolicy::Merge, ConflictPolicy::Replace,
                                               ConflictPolicy::Skip,     ConflictPolicy::Ask,   ConflictPolicy::Cancel};

DiskImage change(const DiskImage& image, FuzzInput& input)
{
    std::vector<std::string> folders;
    std::vector<std::string> items;
    collect(image, "C:\\", folders, items);
    items.push_back("C:\\");
    items.push_back("C:\\NOPE.TXT");
    folders.push_back("C:\\GAMES");
    folders.push_back("C:\\NET");

    switch (input.byte() % 4) {
    case 0:
        return modifyDosItem(cloneImage(image), DosItemOperation::NewFolder, input.pick(folders), input.pick(kNames));
    case 1:
        return modifyDosItem(cloneImage(image), DosItemOperation::Rename, input.pick(items), input.pick(kNames));
    case 2:
        return modifyDosItem(cloneImage(image), DosItemOperation::Delete, input.pick(items), "");
    default: {
        ImportRequest request;
        request.destination = input.pick(folders);
        request.policy = input.pick(kPolicies);
        uint8_t flags = input.byte();
        request.makeFolder = flags & 1;
        if (flags & 2)
            request.folderName = input.pick(kNames);
        if (flags & 4)
            request.askConflict = [&input](const std::string&) { return input.pick(kPolicies); };
        std::vector<std::filesystem::path> paths;
        const std::vector<std::filesystem::path> choices = fuzzdisk::hostTree().items();
        for (int count = 1 + (flags >> 5) % 3; count > 0; --count)
            paths.push_back(input.pick(choices));
        return importIntoC(cloneImage(image), paths, request).image;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An optional patch run first: the first byte gives its length in records.
    FuzzInput input(data, size);
    static DiskImage image;
    fuzzdisk::copyImage(image, fuzzdisk::baseDisk());
    size_t patchBytes = std::min<size_t>((input.byte() % 8) * 4, size > 0 ? size - 1 : 0);
    fuzzdisk::applyPatches(image, data + 1, patchBytes);
    for (size_t i = 0; i < patchBytes; ++i)
        input.byte();

    static DiskImage before;  // reused: large allocations are slow under the sanitizers
    for (int step = 0; step < 6 && !input.empty(); ++step) {
        fuzzdisk::copyImage(before, image);
        try {
            DiskImage after = change(image, input);
            expectValidWithEqualTables(after);
            image.swap(after);
            recycle(std::move(after));
        } catch (const std::runtime_error&) {
            if (image.size() != before.size() || std::memcmp(image.data(), before.data(), image.size()) != 0)
                std::abort();
        }
    }
    return 0;
}
