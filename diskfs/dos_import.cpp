// Import of Windows files and folders into C:, with name-conflict policies.
#include "diskfs/dos_import.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"
#include "host/utf8.h"

#include <algorithm>
#include <array>
#include <stdexcept>

using namespace fat16;
namespace fs = std::filesystem;

namespace {

// Top items are at depth 0; at most 16 folder levels below them.
constexpr int kMaxImportDepth = 16;
// Files and folders count alike, one for each importPath call, so skipped items use up the
// allowance too.
constexpr uint32_t kMaxImportEntries = 4'096;
// DOS enters no folder whose path after the drive (\GAMES\KEEN) is longer.
constexpr size_t kMaxDosFolderPath = 64;
constexpr std::array<std::string_view, 4> kStandardFolders = {"C:\\GAMES", "C:\\UTILS", "C:\\DEV", "C:\\NET"};

constexpr const char* kCancelled = "Import cancelled. C: is unchanged.";

[[noreturn]] void fail(const char* sentence)
{
    throw std::runtime_error(sentence);
}

// The final component of a Windows path as UTF-8.
std::string utf8Name(const fs::path& path)
{
    std::wstring wide = hostWideText(path);
    size_t cut = wide.find_last_of(L"\\/");
    return util_utf8_from_wide(cut == std::wstring::npos ? wide : wide.substr(cut + 1));
}

// The 8.3 form of a Windows name that already is a DOS name.
bool exactDosName(const std::string& name, DosName& exact)
{
    // Lower case is accepted as well: "readme.txt" counts as the DOS name README.TXT and can
    // therefore conflict with it. When the name is refused, exact keeps its old value.
    try {
        exact = normalizeDosName(name);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// The item a path names, as Windows names it: "." and ".." are taken away by name
// before anything is looked at, so "link/." and "link/sub/.." are the link itself.
fs::path namedItem(const fs::path& path)
{
    std::error_code error;
    fs::path whole = fs::absolute(path, error);
    // If the absolute form cannot be had, the path is cleaned up as given, and a bad path is
    // reported later when its attributes are read.
    whole = (error ? path : whole).lexically_normal();
    // A drive root has no final name either, but it has no parent to fall back on, so it stays as
    // it is.
    if (!whole.has_filename() && whole != whole.root_path())
        whole = whole.parent_path();  // "dir/" is the folder "dir"
    return whole;
}

// A DOS folder path as DOS spells it after the drive: \GAMES\KEEN, empty for the root.
std::string pathAfterDrive(std::string_view dosPath)
{
    if (dosPath.size() >= 2 && (dosPath[0] == 'C' || dosPath[0] == 'c') && dosPath[1] == ':')
        dosPath.remove_prefix(2);
    std::string path;
    while (!dosPath.empty()) {
        size_t cut = dosPath.find_first_of("\\/");
        std::string_view piece = dosPath.substr(0, cut);
        dosPath = cut == std::string_view::npos ? std::string_view() : dosPath.substr(cut + 1);
        // Each piece is brought to its stored spelling before lengths are counted:
        // "c:/games//keen" becomes \GAMES\KEEN, 11 characters.
        if (!piece.empty())
            path += "\\" + formatEntryName(normalizeDosName(piece));
    }
    return path;
}

}  // namespace

// Records the DOS path of a folder under its first cluster, 0 being the root. A folder must be
// noted before anything is imported into it, because importFolder looks up its parent's path here
// to build the child's. The limit counts the leading backslash.
void Fat16Volume::noteImportFolder(uint32_t cluster, std::string dosPath)
{
    if (dosPath.size() > kMaxDosFolderPath)
        throw std::runtime_error("C:" + dosPath + " is too deep for DOS: a folder path may have at most " +
                                 std::to_string(kMaxDosFolderPath) + " characters after C:. Nothing was imported.");
    importFolderPaths_[cluster] = std::move(dosPath);
}

// The policy for one conflicting item; the callback's Ask means KeepBoth.
ConflictPolicy Fat16Volume::policyFor(const std::string& name)
{
    // policy_ itself stays Ask, so the callback is consulted afresh for each conflict. Cancel
    // leaves by exception, which means callers only ever see KeepBoth, Merge, Replace or Skip.
    ConflictPolicy answer = policy_;
    if (answer == ConflictPolicy::Ask) {
        if (!askConflict_)
            fail(kCancelled);
        answer = askConflict_(name);
        if (answer == ConflictPolicy::Ask)
            answer = ConflictPolicy::KeepBoth;
    }
    if (answer == ConflictPolicy::Cancel)
        fail(kCancelled);
    return answer;
}

bool isStandardImportFolder(std::string_view destination)
{
    return std::find(kStandardFolders.begin(), kStandardFolders.end(), destination) != kStandardFolders.end();
}

// Sets up the destination and, where wanted, a container folder in it, then hands each item to
// importPath, which recurses through importFolder and importFile. The policy, the counters, the
// noted folder paths and the touched entries are members shared by that recursion. Any failure
// throws with the volume half changed, so the volume must then be discarded.
ImportResult Fat16Volume::importItems(const std::vector<fs::path>& selected, const ImportRequest& request)
{
    if (selected.empty())
        fail("No files were selected.");
    std::vector<fs::path> paths;
    for (const fs::path& path : selected)
        paths.push_back(namedItem(path));
    policy_ = request.policy;
    askConflict_ = request.askConflict;

    // A standard folder named exactly is made on first use.
    if (isStandardImportFolder(request.destination)) {
        // Dropping the three characters of "C:\" leaves the bare folder name, which is looked up
        // in the root. This has to come before resolveFolder, which throws for a folder that does
        // not exist.
        DosName standard = normalizeDosName(std::string_view(request.destination).substr(3));
        if (!nameExists(0, standard))
            createFolder(0, standard);
    }

    uint32_t destination = resolveFolder(request.destination);
    std::string destinationPath = pathAfterDrive(request.destination);
    ImportResult result;
    result.dosPath = request.destination;

    std::error_code error;
    // With an error code this yields false for an unreadable path instead of throwing; importPath
    // then refuses that path with its own sentence.
    bool singleFolder = paths.size() == 1 && fs::is_directory(paths.front(), error);
    // Files, or several items, go straight into the destination unless a container was asked for.
    // A single folder always takes the container route, where it becomes the container itself.
    if (!singleFolder && !request.makeFolder) {
        noteImportFolder(destination, destinationPath);
        for (const fs::path& path : paths)
            importPath(destination, path, 0);
        result.filesImported = filesImported_;
        return result;
    }

    // The container folder.
    DosName name;
    if (!request.folderName.empty())
        name = normalizeDosName(request.folderName);
    else if (singleFolder)
        name = uniqueDosName(destination, paths.front(), true);
    else
        name = uniqueDosName(destination, "IMPORT", true);

    uint32_t container = 0;
    // Only a name given by the request can conflict, since uniqueDosName has already picked a free
    // one in the other cases. An offset of 0 means that no entry was found.
    uint64_t existing = request.folderName.empty() ? 0 : findEntry(destination, name);
    if (existing != 0) {
        switch (policyFor(formatEntryName(name))) {
        case ConflictPolicy::Skip:
            result.filesImported = 0;
            return result;
        case ConflictPolicy::Merge:
            if (!(entryAttribute(existing) & kAttrFolder))
                fail("Cannot merge a folder into an existing file.");
            // Merging makes no new entry: the items are simply added to the existing folder's own
            // cluster chain.
            container = entryFirstCluster(existing);
            break;
        case ConflictPolicy::Replace:
            // The long name lies in separate slots in front of the 8.3 entry, so it is removed by
            // its own call while that entry is still there.
            removeLongName(destination, existing);
            removeItem(existing);
            container = createFolder(destination, name);
            break;
        default:
            // KeepBoth is the only policy left here. The taken name goes through uniqueDosName
            // again and gets a numbered alias: with KEEN present, the container becomes KEEN~1 if
            // that is free.
            name = uniqueDosName(destination, hostPathFromUtf8(formatEntryName(name)), true);
            container = createFolder(destination, name);
            break;
        }
    } else {
        container = createFolder(destination, name);
    }

    if (result.dosPath.empty() || result.dosPath.back() != '\\')
        result.dosPath += '\\';
    result.dosPath += formatEntryName(name);
    noteImportFolder(container, destinationPath + "\\" + formatEntryName(name));

    if (singleFolder) {
        // A single folder never passes through importPath itself, so the link test is repeated for
        // it here. Its children start at depth 0, as top items do.
        HostAttributes attributes = hostAttributes(paths.front());
        if (!attributes.readable || attributes.reparsePoint)
            fail("Select a local folder, not a link or cloud placeholder.");
        for (const fs::path& child : hostFolderChildren(paths.front()))
            importPath(container, child, 0);
    } else {
        for (const fs::path& path : paths)
            importPath(container, path, 0);
    }
    result.filesImported = filesImported_;
    return result;
}

void Fat16Volume::importPath(uint32_t folder, const fs::path& windowsPath, int depth)
{
    ++entriesVisited_;
    // Both limits are inclusive: depth 16 and entry 4,096 still pass, depth 17 and entry 4,097 do
    // not.
    if (depth > kMaxImportDepth || entriesVisited_ > kMaxImportEntries)
        fail("Import is limited to 4,096 entries and 16 folder levels.");
    // Links are refused before the file type is asked for, because following one could lead out of
    // the selected tree or round in a circle.
    HostAttributes attributes = hostAttributes(windowsPath);
    if (!attributes.readable || attributes.reparsePoint)
        fail("A selected item is unavailable or is a link/cloud placeholder. Use a local copy.");
    fs::file_status status = hostStatus(windowsPath);
    if (fs::is_directory(status))
        importFolder(folder, windowsPath, depth);
    else if (fs::is_regular_file(status))
        importFile(folder, windowsPath);
    else
        fail("Only ordinary files and folders can be imported.");
}

void Fat16Volume::importFolder(uint32_t folder, const fs::path& windowsPath, int depth)
{
    std::string windowsName = utf8Name(windowsPath);
    DosName exact;
    ConflictPolicy answer = ConflictPolicy::KeepBoth;
    uint64_t existing = 0;
    if (exactDosName(windowsName, exact)) {
        existing = findEntry(folder, exact);
        // An entry that this import made or merged into is no conflict. Two selected items with
        // the same name therefore both arrive, the second under an alias, and the policy is
        // applied only to what was on C: before.
        if (existing != 0 && !touchedEntries_.count(existing))
            answer = policyFor(windowsName);
        else
            existing = 0;
    }

    uint32_t target = 0;
    uint64_t targetEntry = 0;
    // The lookup throws if the parent was never noted, so every route into importPath has to call
    // noteImportFolder first.
    std::string parentPath = importFolderPaths_.at(folder);
    // Skipping a folder leaves out everything below it; its children are neither visited nor
    // counted.
    if (existing != 0 && answer == ConflictPolicy::Skip)
        return;
    if (existing != 0 && answer == ConflictPolicy::Merge) {
        if (!(entryAttribute(existing) & kAttrFolder))
            fail("A folder conflicts with a file.");
        target = entryFirstCluster(existing);
        targetEntry = existing;
        noteImportFolder(target, parentPath + "\\" + formatEntryName(exact));
    } else {
        if (existing != 0 && answer == ConflictPolicy::Replace) {
            removeLongName(folder, existing);
            removeItem(existing);
        }
        // After Replace the name is free again, so the new folder gets it unchanged. After
        // KeepBoth it is still taken and an alias comes back, which is why the path is built from
        // this result and not from the Windows name.
        DosName name = uniqueDosName(folder, windowsPath, true);
        std::string path = parentPath + "\\" + formatEntryName(name);
        NewFolder created = createFolderEntry(folder, name);
        target = created.cluster;
        targetEntry = created.entryOffset;
        noteImportFolder(target, std::move(path));
    }
    // Marked before the children are imported. A merged folder is marked too, so another folder of
    // the same name later in this import gets an alias instead of a second merge.
    touchedEntries_.insert(targetEntry);

    for (const fs::path& child : hostFolderChildren(windowsPath))
        importPath(target, child, depth + 1);
}

void Fat16Volume::importFile(uint32_t folder, const fs::path& windowsPath)
{
    uint64_t size = hostFileSize(windowsPath);
    if (size > size_)
        fail("A selected file is larger than C:.");

    std::string windowsName = utf8Name(windowsPath);
    DosName exact;
    if (exactDosName(windowsName, exact)) {
        uint64_t existing = findEntry(folder, exact);
        if (existing != 0 && !touchedEntries_.count(existing)) {
            ConflictPolicy answer = policyFor(windowsName);
            // Files cannot be merged, so Merge keeps the existing file and drops the incoming one,
            // just as Skip does. Neither adds to filesImported_.
            if (answer == ConflictPolicy::Merge || answer == ConflictPolicy::Skip)
                return;
            if (answer == ConflictPolicy::Replace) {
                removeLongName(folder, existing);
                removeItem(existing);
            }
        }
    }

    DosName name = uniqueDosName(folder, windowsPath, false);
    // The chain is sized from the length measured above, so the rest of this method has to prove
    // that the file still has exactly that length.
    uint32_t first = allocateChain(size);

    HostReadFile file = openHostFileForReading(windowsPath);
    if (!file)
        fail("A selected file could not be read.");
    // Straight into the clusters of the in-memory image, one read per cluster.
    uint64_t remaining = size;
    for (uint32_t cluster : clusterChain(first)) {
        int32_t part = static_cast<int32_t>(std::min(clusterBytes_, remaining));
        // A short count means that the file shrank or failed to read since it was measured.
        if (util_file_read(file.get(), mutableBytesAt(clusterOffset(cluster), static_cast<uint64_t>(part)), part) !=
            part)
            fail("A selected file changed or could not be fully read.");
        remaining -= static_cast<uint64_t>(part);
    }
    // One more byte is asked for after the expected end: 0 confirms the length, 1 shows that the
    // file has grown, and a negative result is a read error.
    uint8_t extra = 0;
    int32_t beyond = util_file_read(file.get(), &extra, 1);
    if (beyond < 0)
        fail("A selected file changed or could not be fully read.");
    if (beyond > 0)
        fail("A selected file changed during import.");

    // The directory entry comes last, once the length is confirmed, so no entry ever describes a
    // partly read file.
    uint64_t slot = takeFreeSlot(folder);
    writeEntry(slot, name, kAttrArchive, first, static_cast<uint32_t>(size));
    touchedEntries_.insert(slot);
    ++filesImported_;
}

ImportResult importIntoC(DiskImage image, const std::vector<fs::path>& paths, const ImportRequest& request)
{
    // The volume works on this function's own image. An exception on the way drops it together
    // with every partial change, which is what makes cancelling possible at any point.
    Fat16Volume volume(std::move(image));
    ImportResult result = volume.importItems(paths, request);
    result.image = volume.takeImage();
    validateHardDiskImage(result.image);  // a change must leave a volume that validates again
    return result;
}
