// DOS names for imported Windows items, and DOS paths resolved to folders and entries.
#include "diskfs/fat16_volume.h"

#include "host/host_fs.h"
#include "host/utf8.h"

#include <stdexcept>
#include <string>
#include <unordered_set>

using namespace fat16;

namespace {

// The highest number tried is 99,999, so the suffix has at most six characters and always leaves
// room for two of the stem.
constexpr uint32_t kAliasCandidates = 100'000;

// Cuts the first piece off rest and moves rest past the separator. Doubled or leading separators
// give an empty piece, which the caller has to skip.
std::string_view pieceBefore(std::string_view& rest)
{
    size_t cut = rest.find_first_of("\\/");
    std::string_view piece = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    return piece;
}

// The caller must keep base within 8 characters and extension within 3: a longer base would run
// into the extension, and a longer extension past the array.
DosName paddedName(std::string_view base, std::string_view extension)
{
    DosName name;
    name.fill(' ');
    std::copy(base.begin(), base.end(), name.begin());
    std::copy(extension.begin(), extension.end(), name.begin() + 8);
    return name;
}

}  // namespace

DosName Fat16Volume::uniqueDosName(uint32_t folder, const std::filesystem::path& windowsPath, bool isFolder) const
{
    std::wstring wide = hostWideText(windowsPath);
    size_t cut = wide.find_last_of(L"\\/");
    std::wstring component = cut == std::wstring::npos ? wide : wide.substr(cut + 1);

    // A Windows name that already is a free 8.3 name keeps its characters.
    try {
        DosName exact = normalizeDosName(util_utf8_from_wide(component));
        if (!nameExists(folder, exact))
            return exact;
    } catch (const std::runtime_error&) {
        // Not a DOS name: it gets an alias.
    }

    std::wstring stemSource = component;
    std::wstring extensionSource;
    // Only files are split. A folder's whole name goes into the stem, so "my.data" becomes MYDATA.
    // A leading dot does not start an extension either: ".profile" becomes PROFILE.
    if (!isFolder && component != L"." && component != L"..") {
        size_t dot = component.rfind(L'.');
        if (dot != std::wstring::npos && dot != 0) {
            stemSource = component.substr(0, dot);
            extensionSource = component.substr(dot + 1);
        }
    }
    std::string stem = sanitizeAliasStem(stemSource);
    // The test for empty is needed because sanitizeAliasStem answers "FILE" for empty text, which
    // would give every file without an extension the extension FIL. Longer ones are cut, as "jpeg"
    // to JPE.
    std::string extension = extensionSource.empty() ? std::string() : sanitizeAliasStem(extensionSource).substr(0, 3);
    // "con.backup" has the stem CON, which DOS would take for the device, so its alias becomes
    // _CON.BAC.
    if (isReservedDeviceBase(stem))
        stem = "_" + stem;

    // Every live slot counts as taken: labels, long-name fragments and dot entries too.
    std::unordered_set<std::string> taken;
    // Returning true ends the walk. The names are gathered once, so trying many candidates does
    // not read the folder again each time.
    walkSlots(folder, [&](uint64_t slot) {
        const uint8_t* entry = entryAt(slot);
        if (entry[0] == kEndOfFolder)
            return true;
        if (entry[0] != kDeleted)
            taken.emplace(reinterpret_cast<const char*>(entry), 11);
        return false;
    });

    for (uint32_t i = 0; i < kAliasCandidates; ++i) {
        std::string base;
        if (i == 0) {
            base = stem.substr(0, 8);
        } else {
            std::string suffix(1, '~');
            suffix += std::to_string(i);
            // The stem gives way to the suffix so that the base stays within 8 characters:
            // LONGFILENAME is tried as LONGFILE, then LONGFI~1, and at ten as LONGF~10.
            base = stem.substr(0, 8 - suffix.size()) + suffix;
        }
        DosName candidate = paddedName(base, extension);
        if (!taken.count(std::string(candidate.data(), candidate.size())))
            return candidate;
    }
    throw std::runtime_error("Too many duplicate DOS file names.");
}

uint32_t Fat16Volume::resolveFolder(std::string_view dosPath) const
{
    std::string_view rest = dosPath;
    if (rest.size() >= 2 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':')
        rest.remove_prefix(2);
    // 0 stands for the root, so an empty path, "C:" and "C:\" all resolve to it without a lookup.
    uint32_t current = 0;
    while (!rest.empty()) {
        std::string_view piece = pieceBefore(rest);
        if (piece.empty())
            continue;
        // Each piece has to be a DOS name itself; "." and ".." are refused by normalizeDosName, so
        // a path can only lead downwards.
        uint64_t entry = findEntry(current, normalizeDosName(piece));
        if (entry == 0 || !(entryAttribute(entry) & kAttrFolder))
            throw std::runtime_error("The selected DOS folder does not exist.");
        current = entryFirstCluster(entry);
    }
    return current;
}

ItemRef Fat16Volume::resolveItem(std::string_view dosPath) const
{
    size_t cut = dosPath.find_last_of("\\/");
    // A path needs a separator with a name after it: "C:\", "C:KEEN" and "C:\GAMES\" are all
    // refused here.
    if (dosPath.empty() || cut == std::string_view::npos || cut + 1 == dosPath.size())
        throw std::runtime_error("Select a file or folder, not the C: root.");
    ItemRef item;
    // For "C:\GAMES" the part before the separator is "C:", which resolves to the root. The parent
    // is returned with the entry because removing a long name and checking for a taken name both
    // need the folder.
    item.parentCluster = resolveFolder(dosPath.substr(0, cut));
    DosName name = normalizeDosName(dosPath.substr(cut + 1));
    item.entryOffset = findEntry(item.parentCluster, name);
    if (item.entryOffset == 0)
        throw std::runtime_error("The selected DOS item no longer exists.");
    return item;
}
