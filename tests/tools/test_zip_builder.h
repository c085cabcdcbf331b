// ZIP archives built byte by byte for the reader's tests, including the malformed and
// hostile ones no archiver would write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testzip {

struct Entry {
    std::string name;  // raw name bytes
    std::string data;  // uncompressed contents
    bool deflate = false;
    uint16_t flags = 0;              // general-purpose flags (bit 11: UTF-8 name)
    std::optional<uint16_t> method;  // the method field, when it should lie
    uint16_t madeBy = 0x031E;        // Unix, version 3.0
    uint32_t externalAttributes = 0100644u << 16;
    std::optional<uint32_t> crc;            // the CRC field, when it should lie
    std::optional<uint64_t> size;           // the uncompressed size in both headers, when it should lie
    std::optional<std::string> compressed;  // the stored bytes, when they should differ from data
    bool zip64 = false;                     // sizes and offset through the ZIP64 extra field
    std::optional<size_t> sharesLocalOf;    // point the central record at another entry's local header
};

struct Options {
    bool zip64End = false;                    // ZIP64 end records
    std::optional<uint64_t> directoryOffset;  // when the end record should lie
    std::optional<uint64_t> declaredEntries;  // likewise
};

std::vector<uint8_t> build(const std::vector<Entry>& entries, const Options& options = {});

// The raw deflate stream of data.
std::string deflate(const std::string& data);

}  // namespace testzip
