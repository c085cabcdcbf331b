/*
 * Brings the DOS software on C: in line with the bundled folder and its manifests. Retired files
 * go first, then missing packages are added, then old copies of moved files are deleted, and at
 * last empty folders are removed. Files are deleted only after their digest matches the manifest,
 * so changed ones stay. The set of folders touched by deletions links the steps: it marks a game
 * as supplied during installation and lists what the clean-up must look at.
 */
#include "media/startup/supplied_software.h"

#include "host/host_fs.h"
#include "host/utf8.h"
#include "media/sha256.h"
#include "media/startup/guest_staging.h"
#include "media/startup/guest_text.h"
#include "media/startup/supplied_manifests.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder part and the name of a DOS path split at its last '\'.
std::pair<std::string, std::string> splitDosPath(std::string_view path)
{
    // "C:\UTILS\CALC" gives "C:\UTILS" and "CALC"; "C:\APPS" gives "C:" without a backslash.
    size_t cut = path.rfind('\\');
    if (cut == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, cut)), std::string(path.substr(cut + 1))};
}

// The result points into the listing, so the listing must stay alive and unchanged while it is
// used.
const DosDirEntry* findEntry(const std::vector<DosDirEntry>& listing, std::string_view name)
{
    for (const DosDirEntry& entry : listing) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// The manifest's text, or nothing when the file cannot be read.
std::optional<std::string> readManifest(const fs::path& file)
{
    std::optional<std::vector<uint8_t>> bytes = readHostFileIfReadable(file);
    if (!bytes)
        return std::nullopt;
    return bytesToText(*bytes);
}

// Serves a single run over one disk; the order of steps in run() matters because they share
// emptied_.
class SuppliedSoftwareSync {
public:
    SuppliedSoftwareSync(StartupDisk& disk, const fs::path& assetsFolder)
        : disk_(disk), bundled_(assetsFolder / "bundled")
    {
    }

    void run()
    {
        std::optional<std::string> packages = readManifest(bundled_ / "PACKAGES.TXT");
        // Checked before anything is changed. The other two manifests may be missing and then
        // count as empty.
        if (!packages)
            throw std::runtime_error("Bundled software manifest is missing.");
        deleteRetiredFiles(readManifest(bundled_ / "RETIRED.TXT").value_or(std::string()));
        // Done before the packages are installed, so a game folder that is now empty disappears
        // and the game is imported whole.
        for (const std::string& folder : emptied_)
            deleteIfEmpty(folder);
        for (const std::string& line : manifestLines(*packages))
            installPackage(parsePackageLine(line));
        // The folders from retired files have served their purpose once the packages are in; the
        // final clean-up gets just those that moved files leave behind.
        emptied_.clear();
        // Follows the installation because an old copy is deleted only when the new one is already
        // in place.
        deleteMovedFiles(readManifest(bundled_ / "MOVED.TXT").value_or(std::string()));
        finalCleanUp();
    }

private:
    void deleteRetiredFiles(const std::string& manifest)
    {
        for (const std::string& line : manifestLines(manifest)) {
            RetiredFile retired = parseRetiredLine(line);
            auto [folder, name] = splitDosPath(retired.path);
            std::vector<DosDirEntry> listing;
            try {
                listing = disk_.view().listFolder(folder);
            } catch (const std::runtime_error&) {
                // A folder that cannot be listed is taken as having nothing to retire.
                continue;
            }
            const DosDirEntry* entry = findEntry(listing, name);
            if (!entry || entry->isFolder)
                continue;
            std::optional<Sha256Digest> digest = sha256Platform(disk_.view().readFile(retired.path));
            if (!digest)
                throw std::runtime_error("Could not verify retired utility contents.");
            if (sha256Hex(*digest) != retired.sha256)
                continue;
            deleteItem(retired.path);
            // C:\UTILS itself is not recorded, so losing its last file here does not get it
            // removed.
            if (folder != "C:\\UTILS")
                emptied_.insert(folder);
        }
    }

    // An emptied folder only goes along with a deletion that changed C: already.
    void deleteIfEmpty(const std::string& folder)
    {
        if (disk_.view().listFolder(folder).empty())
            disk_.modifyItem(DosItemOperation::Delete, folder, "");
    }

    void installPackage(const SuppliedPackage& package)
    {
        if (!guestEntryExists(disk_, "C:\\", package.category))
            disk_.modifyItem(DosItemOperation::NewFolder, "C:\\", package.category);
        const std::string guestFolder = "C:\\" + package.category;
        const fs::path source = bundled_ / package.category / package.name;
        if (!hostExists(source))
            throw std::runtime_error("Bundled software package is missing.");
        // Packages outside GAMES are completed without asking whose they are, so a supplied file
        // that was deleted comes back at the next run.
        if (package.category != "GAMES") {
            mergeHostTreeIntoGuest(source, guestFolder);
            return;
        }
        if (!guestEntryExists(disk_, guestFolder, package.name)) {
            if (hostStatus(source).type() != fs::file_type::directory)
                throw std::runtime_error("Bundled software package is missing.");
            disk_.importItems({source}, "C:\\GAMES", ConflictPolicy::Skip);
            return;
        }
        // An installed game is completed only when it is the supplied one.
        const std::string gameFolder = "C:\\GAMES\\" + package.name;
        // A retired file was deleted directly in this folder, and its digest had matched, which
        // shows that the game is the supplied one.
        bool supplied = emptied_.count(gameFolder) > 0;
        if (!supplied) {
            // Otherwise the program named after the package decides: for CHESS, CHESS.EXE must be
            // readable on both sides and equal byte for byte. If not, the folder is taken as
            // someone else's and left as it is.
            std::optional<std::vector<uint8_t>> hostProgram = readHostFileIfReadable(source / (package.name + ".EXE"));
            std::optional<std::vector<uint8_t>> guestProgram =
                readGuestFileBytes(disk_, gameFolder + "\\" + package.name + ".EXE");
            supplied = hostProgram && guestProgram && *hostProgram == *guestProgram;
        }
        if (supplied)
            mergeHostTreeIntoGuest(source, guestFolder);
    }

    // Adds the host item, and whatever is missing below it, to the DOS folder; an
    // existing guest item is never replaced.
    void mergeHostTreeIntoGuest(const fs::path& hostPath, const std::string& guestFolder)
    {
        const std::string name = util_utf8_from_wide(hostWideText(hostPath.filename()));
        if (!guestEntryExists(disk_, guestFolder, name)) {
            // Brings in the whole tree at once, so there is no need to go down into it.
            disk_.importItems({hostPath}, guestFolder, ConflictPolicy::Skip);
            return;
        }
        const std::vector<DosDirEntry> listing = disk_.view().listFolder(guestFolder);
        const DosDirEntry* entry = findEntry(listing, name);
        // The entry cannot be null, as the name was found just above and nothing has changed
        // since. If either side is a file, there is nothing to merge and the guest item stays.
        if (hostStatus(hostPath).type() != fs::file_type::directory || !entry->isFolder)
            return;
        const std::string childFolder = guestFolder + "\\" + name;
        for (const fs::path& child : hostFolderChildren(hostPath))
            mergeHostTreeIntoGuest(child, childFolder);
    }

    void deleteMovedFiles(const std::string& manifest)
    {
        for (const std::string& line : manifestLines(manifest)) {
            MovedFile moved = parseMovedLine(line);
            std::optional<std::vector<uint8_t>> oldCopy = readGuestFileBytes(disk_, moved.oldPath);
            std::optional<std::vector<uint8_t>> newCopy = readGuestFileBytes(disk_, moved.newPath);
            // Without both copies there is either nothing to delete or no replacement to rely on.
            if (!oldCopy || !newCopy)
                continue;
            // Drops "C:\" and turns the slashes: "C:\DEV\GWBASIC\A.BAS" becomes
            // "DEV/GWBASIC/A.BAS" below the bundled folder.
            std::string relative = moved.newPath.substr(3);
            std::replace(relative.begin(), relative.end(), '\\', '/');
            std::optional<std::vector<uint8_t>> source = readHostFileIfReadable(bundled_ / relative);
            if (!source)
                throw std::runtime_error("Relocation target is missing.");
            // The old copy stays when the new one differs from the supplied file, and below also
            // when its own digest is not the listed one.
            if (*newCopy != *source)
                continue;
            std::optional<Sha256Digest> digest = sha256Platform(*oldCopy);
            if (!digest)
                throw std::runtime_error("Relocation verification failed.");
            if (sha256Hex(*digest) != moved.sha256)
                continue;
            deleteItem(moved.oldPath);
            // Records the parents too, as they may become empty in turn:
            // "C:\UTILS\GWBASIC\LIB\A.BAS" adds the LIB folder and then GWBASIC, and stops at
            // C:\UTILS.
            for (std::string folder = splitDosPath(moved.oldPath).first; folder != "C:\\UTILS" && folder.size() > 3;
                 folder = splitDosPath(folder).first)
                emptied_.insert(folder);
        }
    }

    // Emptied folders deepest first, then the old root folders of earlier set-ups.
    void finalCleanUp()
    {
        std::vector<std::string> folders(emptied_.begin(), emptied_.end());
        // A subfolder's path is longer than its parent's, so it goes first and the parent can then
        // be found empty.
        std::stable_sort(folders.begin(), folders.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        folders.push_back("C:\\APPS");
        folders.push_back("C:\\DEMOS");
        for (const std::string& folder : folders) {
            auto [parent, name] = splitDosPath(folder);
            const DosDirEntry* entry = nullptr;
            // Listed afresh for each folder, since the deletion before may have changed the
            // parent.
            std::vector<DosDirEntry> parentListing = disk_.view().listFolder(parent);
            entry = findEntry(parentListing, name);
            if (!entry || !entry->isFolder || !disk_.view().listFolder(folder).empty())
                continue;
            deleteItem(folder);
        }
    }

    void deleteItem(const std::string& dosPath) { disk_.modifyItem(DosItemOperation::Delete, dosPath, ""); }

    StartupDisk& disk_;
    fs::path bundled_;
    std::set<std::string> emptied_;  // folders that deletions may have emptied, in byte order
};

}  // namespace

void syncSuppliedSoftware(StartupDisk& disk, const fs::path& assetsFolder)
{
    SuppliedSoftwareSync(disk, assetsFolder).run();
}

std::optional<DiskImage> syncSuppliedSoftware(DiskImageView image, const fs::path& assetsFolder)
{
    return runOnStartupDisk(image, [&](StartupDisk& disk) { syncSuppliedSoftware(disk, assetsFolder); });
}

bool guestEntryExists(StartupDisk& disk, std::string_view dosFolder, std::string_view name)
{
    // The temporary listing lives until the comparison is done, so the pointer is not used after
    // it.
    return findEntry(disk.view().listFolder(dosFolder), name) != nullptr;
}

std::optional<std::vector<uint8_t>> readGuestFileBytes(StartupDisk& disk, std::string_view dosPath)
{
    auto [folder, name] = splitDosPath(dosPath);
    try {
        const std::vector<DosDirEntry> listing = disk.view().listFolder(folder);
        const DosDirEntry* entry = findEntry(listing, name);
        if (!entry || entry->isFolder)
            return std::nullopt;
        return disk.view().readFile(dosPath);
    } catch (const std::exception&) {
        // Failures of listing, reading and validation all end up here, so a caller cannot tell
        // them from an absent file.
        return std::nullopt;
    }
}
