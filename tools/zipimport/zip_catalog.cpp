/*
 * Turns the raw bytes of a ZIP archive into a checked list of entries, throwing ZipRefused at the
 * first broken rule. findDirectory locates the central directory from the end of the file;
 * readZipCatalog then walks its records, decoding names, resolving ZIP64 fields and testing types
 * and sizes before checkLocalHeader compares each with its local header and sets the data offset.
 * NameTable gathers the names seen so far to catch clashes, and a last pass in offset order rules
 * out overlaps. Nothing is decompressed here, so sizes and CRCs are only what the headers claim.
 */
#include "tools/zipimport/zip_catalog.h"

#include "tools/zipimport/zip_entry_names.h"
#include "tools/zipimport/zip_text.h"

#include <algorithm>
#include <unordered_map>

namespace zipimport {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kEndBytes = 22;
constexpr size_t kZip64EndBytes = 56;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kLocalHeaderBytes = 30;
// The comment length is a 16-bit field, which bounds the backward search for the end record.
constexpr size_t kMaxCommentBytes = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;

constexpr uint16_t kFlagEncrypted = 1 << 0;
constexpr uint16_t kFlagStrongEncryption = 1 << 6;
constexpr uint16_t kFlagUtf8Name = 1 << 11;
constexpr uint16_t kFlagMaskedHeaders = 1 << 13;
constexpr uint16_t kMethodAes = 99;

// "Version made by" hosts whose external attributes carry a Unix mode in the high word.
constexpr uint8_t kHostUnix = 3;
constexpr uint8_t kHostMac = 19;
// Octal type bits as in POSIX st_mode: 0100644 masked with this gives 0100000, a regular file.
constexpr uint32_t kModeTypeMask = 0170000;
constexpr uint32_t kModeRegular = 0100000;
constexpr uint32_t kModeFolder = 0040000;
constexpr uint32_t kModeLink = 0120000;

const char kDamagedDirectory[] = "The ZIP's central directory is damaged.";

// Whether [offset, offset + length) lies inside [0, limit).
bool within(uint64_t offset, uint64_t length, uint64_t limit)
{
    // Written as a subtraction because offset + length could wrap past 2^64 and look small. With
    // limit 100 and offset 90, length 10 passes and 11 fails.
    return offset <= limit && length <= limit - offset;
}

// Reads little-endian fields at positions relative to a fixed offset. It tests no bounds, so the
// caller must first prove the range with within() or a size check.
class Reader {
public:
    Reader(ArchiveBytes bytes, uint64_t offset) : bytes_(bytes), offset_(offset) {}
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); }
    // The upper half is widened before the shift; as a promoted int, a half of 0x8000 or more
    // would reach the sign bit. Bytes 50 4B 05 06 read as 0x06054B50.
    uint32_t u32(size_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
    uint64_t u64(size_t at) const { return u32(at) | static_cast<uint64_t>(u32(at + 4)) << 32; }
    ArchiveBytes span(size_t at, size_t length) const { return bytes_.subspan(offset_ + at, length); }

private:
    uint8_t byte(size_t at) const { return bytes_[offset_ + at]; }
    ArchiveBytes bytes_;
    uint64_t offset_;
};

// Where the central directory lies, in 64 bits so that plain and ZIP64 end records fill the same
// fields. findDirectory initialises it by position: offset comes before size here, although the
// records store size first.
struct Directory {
    uint64_t entries = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t end = 0;  // where the directory must end: the first end record
};

std::string limitText(uint64_t bytes)
{
    // 16777216 is shown as 16 MB, 16777217 as a count of bytes.
    if (bytes % (1 << 20) == 0)
        return groupedNumber(bytes >> 20) + " MB";
    return groupedNumber(bytes) + " bytes";
}

// The end record is the last thing in the file: its comment reaches exactly to the end.
Directory findDirectory(ArchiveBytes archive)
{
    if (archive.size() < kEndBytes)
        throw ZipRefused("The file is not a ZIP archive or its end is missing.");
    // The record starts at most 22 + 65535 = 65557 bytes before the end; a shorter file is
    // searched down to 0.
    uint64_t lowest = archive.size() > kEndBytes + kMaxCommentBytes ? archive.size() - kEndBytes - kMaxCommentBytes : 0;
    uint64_t at = archive.size() - kEndBytes;
    for (;; --at) {
        Reader end(archive, at);
        // The signature can also occur inside a comment, so the lengths must add up too. In a
        // 1000-byte archive with a 10-byte comment the record is at 968: 968 + 22 + 10 = 1000.
        if (end.u32(0) == kEndSignature && at + kEndBytes + end.u16(20) == archive.size())
            break;
        // Tested before the decrement, so the unsigned position cannot wrap below 0.
        if (at == lowest)
            throw ZipRefused("The file is not a ZIP archive or its end is missing.");
    }
    Reader end(archive, at);
    uint16_t disk = end.u16(4), directoryDisk = end.u16(6);
    uint16_t entriesHere = end.u16(8), entries = end.u16(10);
    Directory directory{entries, end.u32(16), end.u32(12), at};
    // A field at its maximum says that the real value is in the ZIP64 record, so such an archive
    // is refused when no locator precedes the end record.
    bool zip64 = entries == 0xFFFF || entriesHere == 0xFFFF || directory.offset == 0xFFFFFFFF ||
                 directory.size == 0xFFFFFFFF || disk == 0xFFFF || directoryDisk == 0xFFFF;
    // The locator sits directly before the end record. When it is there, the ZIP64 record is used
    // even if no field is at its maximum.
    if (at >= kZip64LocatorBytes && Reader(archive, at - kZip64LocatorBytes).u32(0) == kZip64LocatorSignature) {
        Reader locator(archive, at - kZip64LocatorBytes);
        uint64_t recordAt = locator.u64(8);
        uint64_t recordLimit = at - kZip64LocatorBytes;
        if (locator.u32(4) != 0 || locator.u32(16) > 1 || !within(recordAt, kZip64EndBytes, recordLimit))
            throw ZipRefused(kDamagedDirectory);
        Reader record(archive, recordAt);
        if (record.u32(0) != kZip64EndSignature)
            throw ZipRefused(kDamagedDirectory);
        // Only "zero" and "equal" matter below, so the wider values are reduced to 0 or 1; stored
        // directly in 16 bits, disk 65536 would turn into 0.
        disk = record.u32(16) == 0 ? 0 : 1;
        directoryDisk = record.u32(20) == 0 ? 0 : 1;
        entriesHere = record.u64(24) == record.u64(32) ? 0 : 1;
        // The directory must now end before the ZIP64 record, which itself lies before the
        // locator.
        directory = {record.u64(32), record.u64(48), record.u64(40), recordAt};
        entries = 0;
    } else if (zip64) {
        throw ZipRefused(kDamagedDirectory);
    } else {
        // From here on entriesHere is a flag: 1 when this disk holds a different number of entries
        // than the whole archive.
        entriesHere = entriesHere == entries ? 0 : 1;
    }
    if (disk != 0 || directoryDisk != 0 || entriesHere != 0)
        throw ZipRefused("ZIP archives split over several parts are not supported.");
    if (!within(directory.offset, directory.size, directory.end))
        throw ZipRefused("The ZIP's central directory lies outside the file.");
    return directory;
}

// The payload of one extra field. When found is false, data is empty and must not be read.
struct ZipExtras {
    bool found = false;
    Reader data{{}, 0};
    uint16_t length = 0;
};

// Walks the chain of id, length and payload and returns the first field with this id. A length
// that runs past the end, or a tail under four bytes, ends the search as not found.
ZipExtras findExtra(ArchiveBytes extras, uint16_t id)
{
    size_t at = 0;
    while (at + 4 <= extras.size()) {
        Reader field(extras, at);
        uint16_t fieldId = field.u16(0), length = field.u16(2);
        if (length > extras.size() - at - 4)
            break;
        if (fieldId == id)
            return {true, Reader(extras, at + 4), length};
        at += 4 + length;
    }
    return {};
}

// ImpliedFolder is a folder known only as a parent in a longer name; unlike the other two it may
// occur repeatedly.
enum class NameUse { File, Folder, ImpliedFolder };

// Maps folded paths to the entry that first used them, parents included, so names that fold alike
// count as one. It holds pointers to entries, which must stay in place while the table is in use.
class NameTable {
public:
    void add(const ZipEntry& entry)
    {
        std::u32string key;
        for (size_t i = 0; i < entry.components.size(); ++i) {
            if (i > 0)
                key += U'/';
            // The key grows one component at a time: a/b/c.txt enters a, then a/b, then the whole
            // path.
            key += foldedNameKey(entry.components[i]);
            bool last = i + 1 == entry.components.size();
            NameUse use = !last ? NameUse::ImpliedFolder : entry.folder ? NameUse::Folder : NameUse::File;
            auto [it, inserted] = names_.try_emplace(key, Seen{use, &entry});
            if (inserted)
                continue;
            Seen& seen = it->second;
            // A file clashes with anything at the same path, and so do two folder entries. The
            // entries "docs/" and "docs/a.txt" go together; a file "docs" beside "docs/a.txt" does
            // not.
            bool clash = use == NameUse::File || seen.use == NameUse::File ||
                         (use == NameUse::Folder && seen.use == NameUse::Folder);
            if (clash)
                throw ZipRefused("The ZIP entries " + quotedEntryName(seen.entry->name) + " and " +
                                 quotedEntryName(entry.name) + " have the same name on Windows.");
            // An implied folder is upgraded once its own entry appears, so that a second entry for
            // it is caught.
            if (use == NameUse::Folder)
                seen = {use, &entry};
        }
    }

private:
    struct Seen {
        NameUse use;
        const ZipEntry* entry;
    };
    std::unordered_map<std::u32string, Seen> names_;
};

// The local header must agree with the central one; its data must lie before the directory.
void checkLocalHeader(ArchiveBytes archive, ZipEntry& entry, ArchiveBytes centralName, uint16_t centralFlags,
                      uint64_t directoryOffset)
{
    auto refuse = [&](const char* why) {
        throw ZipRefused("The ZIP entry " + quotedEntryName(entry.name) + " " + why + ".");
    };
    if (!within(entry.localHeaderOffset, kLocalHeaderBytes, directoryOffset))
        refuse("lies outside the archive's data");
    Reader local(archive, entry.localHeaderOffset);
    if (local.u32(0) != kLocalHeaderSignature)
        refuse("has a damaged local header");
    uint16_t flags = local.u16(6), method = local.u16(8);
    uint16_t nameLength = local.u16(26), extraLength = local.u16(28);
    // Of the flags only the encryption bit must match. Encrypted entries were refused by their
    // central record, so a local header with the bit set ends here.
    if (method != static_cast<uint16_t>(entry.method) || (flags & kFlagEncrypted) != (centralFlags & kFlagEncrypted))
        refuse("has headers that disagree");
    uint64_t nameAt = entry.localHeaderOffset + kLocalHeaderBytes;
    // The raw name bytes are compared, undecoded. The range and length tests must come first, as
    // they keep std::equal inside the archive.
    if (!within(nameAt, nameLength, directoryOffset) || nameLength != centralName.size() ||
        !std::equal(centralName.begin(), centralName.end(), archive.begin() + static_cast<ptrdiff_t>(nameAt)))
        refuse("has headers that disagree");
    constexpr uint16_t kFlagDataDescriptor = 1 << 3;
    // With this flag the CRC and sizes follow the data, so the local fields are not compared and
    // the central ones stand.
    if (!(flags & kFlagDataDescriptor)) {
        uint32_t crc = local.u32(14), compressed = local.u32(18), size = local.u32(22);
        // A local size at its maximum is deferred to ZIP64 and accepted without reading the local
        // extra field.
        bool sizesAgree = (compressed == 0xFFFFFFFF || compressed == entry.compressedSize) &&
                          (size == 0xFFFFFFFF || size == entry.size);
        if (crc != entry.crc32 || !sizesAgree)
            refuse("has headers that disagree");
    }
    // The local extra length is used, as it may differ from the central one. A header at 0 with a
    // 5-byte name and 28 extra bytes puts the data at 30 + 5 + 28 = 63.
    entry.dataOffset = nameAt + nameLength + extraLength;
    if (!within(entry.dataOffset, entry.compressedSize, directoryOffset))
        refuse("is cut off or lies outside the archive's data");
}

}  // namespace

ZipCatalog readZipCatalog(ArchiveBytes archive, const ZipLimits& limits)
{
    Directory directory = findDirectory(archive);
    if (directory.entries > limits.maxEntries)
        throw ZipRefused("The ZIP holds more than " + groupedNumber(limits.maxEntries) + " entries.");
    // A record takes at least 46 bytes, so a 100-byte directory can hold no more than 2. This ties
    // the claimed count to real bytes before memory is reserved for it.
    if (directory.size / kCentralHeaderBytes < directory.entries)
        throw ZipRefused(kDamagedDirectory);

    ZipCatalog catalog;
    // Needed for correctness, not just speed: NameTable points into this vector, and with the full
    // count reserved push_back does not move the entries.
    catalog.entries.reserve(static_cast<size_t>(directory.entries));
    NameTable names;
    uint64_t directoryEnd = directory.offset + directory.size;
    uint64_t at = directory.offset;
    for (uint64_t index = 0; index < directory.entries; ++index) {
        if (!within(at, kCentralHeaderBytes, directoryEnd))
            throw ZipRefused(kDamagedDirectory);
        Reader header(archive, at);
        if (header.u32(0) != kCentralHeaderSignature)
            throw ZipRefused(kDamagedDirectory);
        // The high byte of "version made by" is the host: 0x031E gives 3, Unix.
        uint8_t host = static_cast<uint8_t>(header.u16(4) >> 8);
        uint16_t flags = header.u16(8), method = header.u16(10);
        uint16_t nameLength = header.u16(28), extraLength = header.u16(30), commentLength = header.u16(32);
        // The disk number is held in 32 bits because its ZIP64 form is four bytes wide.
        uint32_t diskStart = header.u16(34), attributes = header.u32(38);
        uint64_t recordBytes = kCentralHeaderBytes + nameLength + extraLength + commentLength;
        if (!within(at, recordBytes, directoryEnd))
            throw ZipRefused(kDamagedDirectory);
        ArchiveBytes rawName = header.span(kCentralHeaderBytes, nameLength);
        ArchiveBytes extras = header.span(kCentralHeaderBytes + nameLength, extraLength);

        ZipEntry entry;
        entry.name = decodeZipName(rawName, (flags & kFlagUtf8Name) != 0);
        entry.crc32 = header.u32(16);
        entry.compressedSize = header.u32(20);
        entry.size = header.u32(24);
        entry.localHeaderOffset = header.u32(42);

        // ZIP64: the fields at their maximum are in the extra field, in this order.
        bool needs64 = entry.size == 0xFFFFFFFF || entry.compressedSize == 0xFFFFFFFF ||
                       entry.localHeaderOffset == 0xFFFFFFFF || diskStart == 0xFFFF;
        if (needs64) {
            ZipExtras zip64 = findExtra(extras, kZip64ExtraId);
            size_t used = 0;
            // Takes the next eight bytes only for a field at its maximum. If just compressedSize
            // and the header offset are, they come from bytes 0-7 and 8-15, so the order of the
            // calls below matters.
            auto take64 = [&](uint64_t& field) {
                if (field != 0xFFFFFFFF)
                    return;
                if (!zip64.found || used + 8 > zip64.length)
                    throw ZipRefused(kDamagedDirectory);
                field = zip64.data.u64(used);
                used += 8;
            };
            take64(entry.size);
            take64(entry.compressedSize);
            take64(entry.localHeaderOffset);
            if (diskStart == 0xFFFF) {
                if (!zip64.found || used + 4 > zip64.length)
                    throw ZipRefused(kDamagedDirectory);
                diskStart = zip64.data.u32(used);
            }
        }
        if (diskStart != 0)
            throw ZipRefused("ZIP archives split over several parts are not supported.");

        std::string quoted = quotedEntryName(entry.name);
        // Method 99 is tested here, ahead of the unsupported methods, so that the user is told of
        // encryption.
        if ((flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) || method == kMethodAes)
            throw ZipRefused("The ZIP entry " + quoted + " is encrypted.");
        if (method != static_cast<uint16_t>(ZipMethod::Stored) && method != static_cast<uint16_t>(ZipMethod::Deflate))
            throw ZipRefused("The ZIP entry " + quoted + " uses an unsupported compression method (" +
                             std::to_string(method) + ").");
        entry.method = static_cast<ZipMethod>(method);

        CheckedZipName checked = checkZipName(entry.name);
        entry.components = std::move(checked.components);
        entry.folder = checked.folder;
        // For other hosts the high word is not taken as a mode. Type 0, no type recorded, passes,
        // and the folder flag comes from the name check rather than from the mode.
        if (host == kHostUnix || host == kHostMac) {
            uint32_t type = (attributes >> 16) & kModeTypeMask;
            if (type == kModeLink)
                throw ZipRefused("The ZIP entry " + quoted + " is a link, which is not allowed.");
            if (type != 0 && type != kModeRegular && type != kModeFolder)
                throw ZipRefused("The ZIP entry " + quoted + " is not a plain file or folder.");
        }
        // Only the unpacked size must be 0; a deflated empty stream still has a few compressed
        // bytes.
        if (entry.folder && entry.size != 0)
            throw ZipRefused("The ZIP folder entry " + quoted + " holds data.");
        if (entry.method == ZipMethod::Stored && entry.compressedSize != entry.size)
            throw ZipRefused("The ZIP entry " + quoted + " has headers that disagree.");
        if (entry.size > limits.maxFileBytes)
            throw ZipRefused("The ZIP entry " + quoted + " is larger than " + limitText(limits.maxFileBytes) + ".");
        // Each size is capped before it is added and the sum is tested every time, so one entry
        // can exceed the total limit by no more than maxFileBytes.
        catalog.totalBytes += entry.size;
        if (catalog.totalBytes > limits.maxTotalBytes)
            throw ZipRefused("The ZIP's contents are larger than " + limitText(limits.maxTotalBytes) + " in total.");

        // Has to follow the ZIP64 step, which settles the offset and compressed size it uses, and
        // precede the move, as it fills in dataOffset.
        checkLocalHeader(archive, entry, rawName, flags, directory.offset);
        catalog.entries.push_back(std::move(entry));
        // The table gets the stored entry, because the local one has been moved from and dies with
        // this iteration.
        names.add(catalog.entries.back());
        at += recordBytes;
    }
    // The records must fill the directory exactly; leftover bytes mean that the count and the size
    // disagree.
    if (at != directoryEnd)
        throw ZipRefused(kDamagedDirectory);

    // Each entry's header and data must end before the next entry's header begins.
    std::vector<const ZipEntry*> byOffset;
    byOffset.reserve(catalog.entries.size());
    for (const ZipEntry& entry : catalog.entries)
        byOffset.push_back(&entry);
    // Pointers are sorted so that the catalog keeps the directory's order.
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ZipEntry* a, const ZipEntry* b) { return a->localHeaderOffset < b->localHeaderOffset; });
    for (size_t i = 1; i < byOffset.size(); ++i) {
        // Touching is allowed: data at 40 with 60 bytes ends at 100, and the next header may start
        // at 100 but not at 99. Comparing neighbours is enough once sorted, and two records
        // sharing one local header fail here too.
        if (byOffset[i - 1]->dataOffset + byOffset[i - 1]->compressedSize > byOffset[i]->localHeaderOffset)
            throw ZipRefused("The ZIP's entries overlap each other.");
    }
    return catalog;
}

}  // namespace zipimport
