/*
 * Maps a file read-only through a Win32 file mapping, after checking that its size matches the
 * caller's. The file handle is stored as soon as it is opened, so release can undo a failure at
 * any later step. Remapping or destruction invalidates spans obtained earlier.
 */
#include "host/mapped_file.h"

#include <windows.h>

MappedFile::Result MappedFile::map(const std::filesystem::path& path, uint64_t size)
{
    release();
    // Other readers may share the file; writers may not while it is mapped.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Result::CannotOpen;
    file_ = reinterpret_cast<intptr_t>(file);
    size_ = size;
    LARGE_INTEGER actual{};
    // A file that changed size since the caller measured it is refused, so the view matches size_
    // exactly.
    if (!GetFileSizeEx(file, &actual) || static_cast<uint64_t>(actual.QuadPart) != size_) {
        release();
        return Result::CannotRead;
    }
    // CreateFileMappingW fails on an empty file, so this case succeeds without a view.
    if (size_ == 0)
        return Result::Mapped;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        release();
        return Result::CannotRead;
    }
    // The view keeps the mapping object alive on its own.
    data_ = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size_)));
    CloseHandle(mapping);
    if (!data_) {
        release();
        return Result::CannotRead;
    }
    return Result::Mapped;
}

MappedFile::~MappedFile()
{
    release();
}

void MappedFile::release()
{
    if (data_)
        UnmapViewOfFile(data_);
    if (file_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(file_));
    data_ = nullptr;
    size_ = 0;
    file_ = -1;
}
