/*
 * Assembles a ZIP archive in memory in two passes over the entries. The first pass settles the
 * header values of each entry, remembers them and writes local headers with their data; the second
 * repeats the same values in the central directory, and the end records close the archive.
 * Overrides in an entry or in the options replace the derived values without any check, so an
 * archive can contradict itself just where a test wants it. The remembered offsets tie the passes
 * together, so the two loops must keep the same entry order.
 */
#include "tests/tools/test_zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace testzip {

namespace {

// Writes the low 16 bits, low byte first, as ZIP fields are stored: 0x1234 becomes 34 12. Higher
// bits are dropped silently, so the caller must pass a value that fits.
void put16(std::vector<uint8_t>& out, uint64_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint64_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}
void put64(std::vector<uint8_t>& out, uint64_t value)
{
    put32(out, value & 0xFFFFFFFF);
    put32(out, value >> 32);
}
void putBytes(std::vector<uint8_t>& out, const std::string& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Header values of one entry, fixed in the first pass so that the central record repeats what the
// local header said. The compressed size is not kept apart, since it is the length of stored.
struct Prepared {
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    std::string stored;
    uint64_t localOffset = 0;
};

// Builds the ZIP64 extra field. The length after the tag covers only the payload: 16 for two
// 8-byte sizes, 24 when the offset follows. The local header passes no offset; the central record
// does.
std::string zip64Extra(uint64_t size, uint64_t compressed, std::optional<uint64_t> offset)
{
    std::vector<uint8_t> extra;
    put16(extra, 0x0001);
    put16(extra, offset ? 24 : 16);
    put64(extra, size);
    put64(extra, compressed);
    if (offset)
        put64(extra, *offset);
    return std::string(extra.begin(), extra.end());
}

}  // namespace

std::string deflate(const std::string& data)
{
    z_stream z{};
    // Negative window bits make zlib leave out its own header and checksum, because ZIP method 8
    // holds a bare deflate stream.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The output must hold the whole stream at once, since the single Z_FINISH call below treats
    // anything but Z_STREAM_END as an error.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (::deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> build(const std::vector<Entry>& entries, const Options& options)
{
    std::vector<uint8_t> out;
    std::vector<Prepared> prepared;
    for (const Entry& entry : entries) {
        Prepared p;
        p.method = entry.method.value_or(entry.deflate ? 8 : 0);
        // Replacing the compressed bytes changes neither CRC nor size; both still come from data
        // unless they are overridden as well.
        p.stored = entry.compressed.value_or(entry.deflate ? deflate(entry.data) : entry.data);
        p.crc = entry.crc.value_or(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()))));
        p.size = entry.size.value_or(entry.data.size());
        // Taken before the header is written, so it points at the header's first byte.
        p.localOffset = out.size();
        prepared.push_back(p);
        // The entry stays in prepared to keep the indexes aligned with entries, but gets no local
        // header or data of its own.
        if (entry.sharesLocalOf)
            continue;
        put32(out, 0x04034B50);
        put16(out, entry.zip64 ? 45 : 20);
        put16(out, entry.flags);
        put16(out, p.method);
        put32(out, 0);  // time and date
        put32(out, p.crc);
        // 0xFFFFFFFF tells a reader to take the real value from the ZIP64 extra field.
        put32(out, entry.zip64 ? 0xFFFFFFFF : p.stored.size());
        put32(out, entry.zip64 ? 0xFFFFFFFF : p.size);
        std::string extra = entry.zip64 ? zip64Extra(p.size, p.stored.size(), std::nullopt) : "";
        put16(out, entry.name.size());
        put16(out, extra.size());
        putBytes(out, entry.name);
        putBytes(out, extra);
        putBytes(out, p.stored);
    }
    uint64_t directoryOffset = out.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        Prepared p = prepared[i];
        // The index must be a valid position in entries. Only the copy p changes, so the offsets
        // remembered for other entries stay as they were.
        if (entry.sharesLocalOf)
            p.localOffset = prepared[*entry.sharesLocalOf].localOffset;
        put32(out, 0x02014B50);
        put16(out, entry.madeBy);
        put16(out, entry.zip64 ? 45 : 20);
        put16(out, entry.flags);
        put16(out, p.method);
        put32(out, 0);
        put32(out, p.crc);
        put32(out, entry.zip64 ? 0xFFFFFFFF : p.stored.size());
        put32(out, entry.zip64 ? 0xFFFFFFFF : p.size);
        std::string extra = entry.zip64 ? zip64Extra(p.size, p.stored.size(), p.localOffset) : "";
        put16(out, entry.name.size());
        put16(out, extra.size());
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, entry.externalAttributes);
        put32(out, entry.zip64 ? 0xFFFFFFFF : p.localOffset);
        putBytes(out, entry.name);
        putBytes(out, extra);
    }
    uint64_t directorySize = out.size() - directoryOffset;
    // The overrides reach only the end records; the directory itself is already written with its
    // real entries at its real place.
    uint64_t count = options.declaredEntries.value_or(entries.size());
    uint64_t offset = options.directoryOffset.value_or(directoryOffset);
    if (options.zip64End) {
        uint64_t recordOffset = out.size();
        put32(out, 0x06064B50);
        // The record's size without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, directorySize);
        put64(out, offset);
        // The locator follows the ZIP64 record directly and gives its position, so that a reader
        // coming from the end of the file can find it.
        put32(out, 0x07064B50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // With ZIP64 end records the plain fields hold only all-ones markers, which send the reader to
    // the 64-bit values.
    put16(out, options.zip64End ? 0xFFFF : count);
    put16(out, options.zip64End ? 0xFFFF : count);
    put32(out, options.zip64End ? 0xFFFFFFFF : directorySize);
    put32(out, options.zip64End ? 0xFFFFFFFF : offset);
    put16(out, 0);
    return out;
}

}  // namespace testzip
