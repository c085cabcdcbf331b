// Host files behind the disk images of the emulated PC: a buffered stream opened
// for shared access, with 64-bit positioning, flush and commit to disk.
// One implementation per platform (host_file_posix.cpp, host_file_win32.cpp).
#pragma once

#include <cstdint>

struct HostFile;

enum : int { UTIL_SEEK_SET = 0, UTIL_SEEK_END = 2 };

// Opens an existing file: "r+b" when writable, else "rb"; other processes may
// read and write it meanwhile. Null on failure or for a null path.
HostFile* util_file_open(const wchar_t* path, bool writable);

// Bytes read or written, or -1 for a negative length or a stream error.
// A handle opened read-only refuses every write with -1.
int32_t util_file_read(HostFile* file, void* buffer, int32_t length);
int32_t util_file_write(HostFile* file, const void* data, int32_t length);

// origin: UTIL_SEEK_SET or UTIL_SEEK_END. 0 on success, -1 otherwise.
int util_file_seek(HostFile* file, int64_t offset, int origin);
int64_t util_file_tell(HostFile* file);

// Pushes the stream's buffer to the operating system.
bool util_file_flush(HostFile* file);
// Flushes, then asks the operating system to write the file to disk (writable files only).
bool util_file_commit(HostFile* file);

bool util_file_writable(const HostFile* file);

// Flushes and closes the stream and releases the handle. Null is ignored.
void util_file_close(HostFile* file);
