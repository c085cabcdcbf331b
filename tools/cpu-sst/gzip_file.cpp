/*
 * Reads in 64 KiB chunks through zlib and appends each to one string, so the whole decompressed
 * content sits in memory.
 */
#include "tools/cpu-sst/gzip_file.h"

#include <stdexcept>

#include <zlib.h>

std::string gzip_read_file(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string contents;
    char buffer[1 << 16];
    for (;;) {
        const int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            // A gzFile has no destructor, so the handle is closed by hand before the throw.
            gzclose(file);
            throw std::runtime_error("cannot read " + path);
        }
        if (n == 0) {
            break;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    gzclose(file);
    return contents;
}
