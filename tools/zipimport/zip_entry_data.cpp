/*
 * Delivers one catalog entry's bytes to a sink while checking them against the header's size and
 * CRC. unpackZipEntry picks the stored or the deflate path, and both return the CRC of what they
 * delivered. That CRC is compared last, so the sink has already seen the data when a mismatch is
 * thrown, and its caller must be able to discard it. Inflating reuses one buffer, so a sink must
 * finish with the data before it returns.
 */
#include "tools/zipimport/zip_entry_data.h"

#include "tools/zipimport/zip_entry_names.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zipimport {

namespace {

constexpr size_t kChunkBytes = 256 * 1024;

[[noreturn]] void refuseEntry(const ZipEntry& entry, const char* why)
{
    throw ZipRefused("The ZIP entry " + quotedEntryName(entry.name) + " " + why + ".");
}

uint32_t updateCrc(uint32_t crc, const uint8_t* data, size_t length)
{
    // zlib takes the length as a uInt, so long data goes through in pieces, each continuing the
    // CRC of the one before.
    while (length > 0) {
        auto piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, data, piece));
        data += piece;
        length -= piece;
    }
    return crc;
}

// Frees zlib's state on every way out, including exceptions from the sink. open is set only once
// inflateInit2 has succeeded, so inflateEnd is not called on a stream that was never set up.
struct InflateStream {
    z_stream stream{};
    bool open = false;
    ~InflateStream()
    {
        if (open)
            inflateEnd(&stream);
    }
};

uint32_t unpackDeflate(const uint8_t* input, const ZipEntry& entry, const ZipDataSink& sink)
{
    InflateStream inflater;
    // Negative window bits select raw deflate, because ZIP data carries no zlib header or trailer.
    if (inflateInit2(&inflater.stream, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    inflater.open = true;
    z_stream& z = inflater.stream;
    // Archives are at most a few GB, but zlib counts input in 32-bit pieces.
    uint64_t inputLeft = entry.compressedSize;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunkBytes]);
    uint64_t produced = 0;
    uint32_t crc = 0;
    for (;;) {
        if (z.avail_in == 0 && inputLeft > 0) {
            auto piece = static_cast<uInt>(std::min<uint64_t>(inputLeft, 1u << 30));
            z.next_in = const_cast<Bytef*>(input);
            z.avail_in = piece;
            input += piece;
            inputLeft -= piece;
        }
        z.next_out = buffer.get();
        z.avail_out = static_cast<uInt>(kChunkBytes);
        int status = inflate(&z, Z_NO_FLUSH);
        size_t got = kChunkBytes - z.avail_out;
        // produced never exceeds entry.size, so the subtraction cannot wrap. With a size of
        // 300,000 and 262,144 bytes already out, a further 37,857 are refused before the sink gets
        // them.
        if (got > entry.size - produced)
            refuseEntry(entry, "is larger than its header says");
        produced += got;
        if (got > 0) {
            crc = updateCrc(crc, buffer.get(), got);
            sink(buffer.get(), got);
        }
        if (status == Z_STREAM_END)
            break;
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        // Each round offers an empty output buffer, so a lack of progress means that the input has
        // run out.
        if (status == Z_BUF_ERROR)
            refuseEntry(entry, "is damaged (its compressed data ends too early)");
        if (status != Z_OK)
            refuseEntry(entry, "is damaged (bad compressed data)");
    }
    if (produced != entry.size)
        refuseEntry(entry, "is smaller than its header says");
    return crc;
}

uint32_t unpackStored(const uint8_t* input, const ZipEntry& entry, const ZipDataSink& sink)
{
    uint32_t crc = 0;
    for (uint64_t done = 0; done < entry.size;) {
        auto piece = static_cast<size_t>(std::min<uint64_t>(entry.size - done, kChunkBytes));
        crc = updateCrc(crc, input + done, piece);
        sink(input + done, piece);
        done += piece;
    }
    return crc;
}

}  // namespace

void unpackZipEntry(ArchiveBytes archive, const ZipEntry& entry, const ZipDataSink& sink)
{
    // The catalog must describe this same archive: dataOffset and the sizes are used as they
    // stand.
    const uint8_t* input = archive.data() + entry.dataOffset;
    uint32_t crc =
        entry.method == ZipMethod::Stored ? unpackStored(input, entry, sink) : unpackDeflate(input, entry, sink);
    if (crc != entry.crc32)
        refuseEntry(entry, "is damaged (CRC error)");
}

}  // namespace zipimport
