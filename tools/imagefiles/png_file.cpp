/*
 * Writes and reads PNG files using zlib for compression and checksums. Writing turns the pixels
 * into unfiltered RGB rows, deflates them in one go and wraps them in three chunks. Reading goes
 * the other way: it gathers the chunks, inflates them to exactly the size the header implies,
 * undoes each row's filter with the help of the row above, and packs the bytes into pixels. Both
 * work on the whole file in memory.
 */
#include "tools/imagefiles/png_file.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace imagefiles {

static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

static void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

static uint32_t getBe32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, since a plain int shifted by 24 could run
    // into the sign bit.
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

static void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the checksum covers type and data; start therefore
    // marks the place after the length.
    putBe32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    putBe32(out, static_cast<uint32_t>(crc));
}

bool writePng(const std::filesystem::path& path, const uint32_t* pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> raw;
    // One filter byte plus three bytes per pixel in each row, so a row of two pixels takes 7
    // bytes. The size_t casts keep the product from wrapping at 32 bits.
    raw.reserve(size_t{height} * (size_t{width} * 3 + 1));
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t{y} * width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // Goes in as the buffer's capacity and comes back from compress2 as the real length, to which
    // the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> header;
    putBe32(header, width);
    putBe32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace

    std::vector<uint8_t> file(std::begin(kSignature), std::end(kSignature));
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();  // a full disk may show only here
    return !out.fail();
}

static uint8_t paeth(int a, int b, int c)
{
    // Picks whichever neighbour is closest to a + b - c. Ties must go to a, then b, then c, or
    // decoded rows would differ from what the encoder predicted. For a=10, b=20, c=12 the estimate
    // is 18, the distances are 8, 2 and 6, and b wins.
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

bool readPng(const std::filesystem::path& path, Image& image, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        error = "not a PNG file";
        return false;
    }
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> packed;
    // The 12 bytes are a chunk's length, type and checksum. The loop condition guarantees they are
    // there, so the subtraction in the length test cannot wrap.
    for (size_t pos = 8; pos + 12 <= file.size();) {
        uint32_t length = getBe32(&file[pos]);
        if (length > file.size() - pos - 12) {
            error = "truncated chunk";
            return false;
        }
        std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const uint8_t* data = &file[pos + 8];
        if (type == "IHDR" && length >= 13) {
            width = getBe32(data);
            height = getBe32(data + 4);
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
                error = "only 8-bit RGB/RGBA non-interlaced PNG files are read";
                return false;
            }
            channels = data[9] == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            // The image data may be split over several chunks at arbitrary points; joined in order
            // they form a single zlib stream.
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        pos += size_t{length} + 12;
    }
    // Zero channels means no usable header chunk was seen. The size limits also keep the buffer
    // sizes below within 32 bits, about 1 GB at most.
    if (channels == 0 || width == 0 || height == 0 || width > 16384 || height > 16384) {
        error = "missing or unsupported image header";
        return false;
    }
    size_t stride = size_t{width} * channels;
    std::vector<uint8_t> raw(size_t{height} * (stride + 1));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // Data that inflates to more than the buffer makes uncompress fail; data that inflates to less
    // is caught by the size comparison.
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        error = "corrupt image data";
        return false;
    }
    // The row above the first one counts as all zero, which is what prev starts as.
    std::vector<uint8_t> prev(stride, 0), cur(stride);
    // From here on the caller's image is being changed, so an unknown filter further down returns
    // false with the image partly filled.
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t{width} * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &raw[size_t{y} * (stride + 1)];
        uint8_t filter = row[0];
        for (size_t i = 0; i < stride; ++i) {
            // Filters work on bytes, so the left neighbour is the same channel one pixel back, and
            // 0 at the row's start.
            int a = i >= channels ? cur[i - channels] : 0;
            int b = prev[i];
            int c = i >= channels ? prev[i - channels] : 0;
            uint8_t x = row[1 + i];
            switch (filter) {
            case 0:
                cur[i] = x;
                break;
            case 1:
                cur[i] = static_cast<uint8_t>(x + a);
                break;
            case 2:
                cur[i] = static_cast<uint8_t>(x + b);
                break;
            case 3:
                // The average is taken in int, so a + b keeps its ninth bit; only the final sum
                // wraps at 256. With x=10, a=200, b=101 the result is 160.
                cur[i] = static_cast<uint8_t>(x + (a + b) / 2);
                break;
            case 4:
                cur[i] = static_cast<uint8_t>(x + paeth(a, b, c));
                break;
            default:
                error = "unknown row filter";
                return false;
            }
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &cur[size_t{x} * channels];
            image.pixels[size_t{y} * width + x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        // The finished row becomes the row above for the next pass; the old buffer is reused and
        // fully overwritten.
        std::swap(prev, cur);
    }
    return true;
}

}  // namespace imagefiles
