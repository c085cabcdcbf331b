// What a Windows path offered as media is, the open-dialog filters, and loading a
// whole image file into memory.
#pragma once

#include "diskfs/disk_image.h"

#include <cstdint>
#include <filesystem>
#include <string>

enum class MediaKind : int32_t {
    WindowsFolder = 0,
    FloppyImage = 1,
    HardDiskImage = 2,  // only after the whole file passed the C: validation
    ZipArchive = 3,
    OpticalImage = 4,
    Unsupported = 5,
    DosFile = 6,
};

struct MediaClassification {
    MediaKind kind = MediaKind::Unsupported;
    uint64_t byteSize = 0;     // 0 for a folder
    std::wstring description;  // for the user
};

// How a hard-disk candidate is read for its validation: copied into memory, or through
// a read-only mapping (only for files of the machine's own data folder, which nothing
// else changes meanwhile).
enum class ImageAccess { Copy, Mapped };

// Throws for an unreadable file, a floppy-sized QCOW file, and a hard-disk candidate
// that does not validate (with that check's sentence).
MediaClassification classifyMediaFile(const std::filesystem::path& path, ImageAccess access = ImageAccess::Copy);

// NUL-separated description and pattern pairs for the open-file dialog, ended by an
// extra NUL: kind 0 floppy images, 1 FAT16 hard disks, then all files.
std::wstring imageDialogFilter(int kind);

// The whole file, exactly its length (at most 512 MB).
DiskImage readImageFile(const std::filesystem::path& path);
