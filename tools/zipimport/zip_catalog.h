// The central directory of a ZIP archive, read and checked whole before any entry is
// unpacked: structure, ZIP64 sizes and offsets, names, duplicates, methods, links,
// encryption, overlapping data and the size limits.
#pragma once

#include "tools/zipimport/zip_refusal.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zipimport {

using ArchiveBytes = std::span<const uint8_t>;

// C: images hold at most 512 MB, so no file and no archive's contents may be larger.
inline constexpr uint64_t kLargestImportBytes = 512ull << 20;

struct ZipLimits {
    uint32_t maxEntries = 4096;
    uint64_t maxFileBytes = kLargestImportBytes;
    uint64_t maxTotalBytes = kLargestImportBytes;
};

enum class ZipMethod : uint16_t { Stored = 0, Deflate = 8 };

struct ZipEntry {
    std::u32string name;                     // as stored, decoded
    std::vector<std::u32string> components;  // the checked relative path
    bool folder = false;
    ZipMethod method = ZipMethod::Stored;
    uint32_t crc32 = 0;
    uint64_t size = 0;  // uncompressed bytes, as the header says
    uint64_t compressedSize = 0;
    uint64_t localHeaderOffset = 0;
    uint64_t dataOffset = 0;  // first byte of the compressed data
};

struct ZipCatalog {
    std::vector<ZipEntry> entries;  // in central-directory order
    uint64_t totalBytes = 0;
};

// Refuses (ZipRefused, one sentence) anything the catalog cannot vouch for.
ZipCatalog readZipCatalog(ArchiveBytes archive, const ZipLimits& limits = {});

}  // namespace zipimport
