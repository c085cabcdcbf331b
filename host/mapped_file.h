// A whole file mapped read-only: only the pages that are touched are read. While
// mapped, the file is opened without write sharing on Windows; on POSIX another
// process must not shorten it meanwhile.
// Platform parts: mapped_file_posix.cpp, mapped_file_win32.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

class MappedFile {
public:
    enum class Result { Mapped, CannotOpen, CannotRead };

    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file, which is expected to be size bytes long; CannotRead when it is
    // not (Windows) or the mapping fails.
    Result map(const std::filesystem::path& path, uint64_t size);
    std::span<const uint8_t> bytes() const { return {data_, static_cast<size_t>(size_)}; }

private:
    void release();

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    intptr_t file_ = -1;  // a file descriptor or a Win32 file HANDLE, open while mapped
};
